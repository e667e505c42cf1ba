// The Clock service over SDL's millisecond ticks and SDL_Delay.
#pragma once

#include "platform/services.h"

namespace bf {

class SdlClock : public Clock {
 public:
  SdlClock();
  ~SdlClock() override;
  // Milliseconds since SDL's timer started.
  int milliseconds() override;
  // Sleeps at least `ms` milliseconds; nothing for 0 or less.
  void sleepMs(int ms) override;
};

}  // namespace bf
