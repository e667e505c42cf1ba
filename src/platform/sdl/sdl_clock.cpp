#include "platform/sdl/sdl_clock.h"

#include <SDL.h>

namespace bf {

SdlClock::SdlClock() { SDL_InitSubSystem(SDL_INIT_TIMER); }

SdlClock::~SdlClock() { SDL_QuitSubSystem(SDL_INIT_TIMER); }

int SdlClock::milliseconds() { return static_cast<int>(SDL_GetTicks()); }

void SdlClock::sleepMs(int ms) {
  if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

}  // namespace bf
