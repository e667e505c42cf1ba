#include "platform/sdl/sdl_clock.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/stop_signals.h"

namespace bf {

namespace {

constexpr int64_t kNsPerMs = 1000000;

int64_t monotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace

SdlClock::SdlClock() : startNs_(monotonicNs()) { SDL_InitSubSystem(SDL_INIT_TIMER); }

SdlClock::~SdlClock() { SDL_QuitSubSystem(SDL_INIT_TIMER); }

int SdlClock::milliseconds() { return static_cast<int>((monotonicNs() - startNs_) / kNsPerMs); }

void SdlClock::sleepMs(int ms) {
  if (ms > 0) SDL_Delay(static_cast<Uint32>(ms));
}

void SdlClock::sleepUntilPast(int targetMs) {
  // The reading passes the target at this instant, exactly.
  const int64_t passes = startNs_ + (int64_t(targetMs) + 1) * kNsPerMs;
  const int64_t wake = std::max(passes, monotonicNs() + kNsPerMs);
  timespec until{};
  until.tv_sec = static_cast<time_t>(wake / 1000000000);
  until.tv_nsec = static_cast<long>(wake % 1000000000);
  // A signal handled meanwhile cuts the sleep short: sleep on to the same
  // instant, unless it asked the program to stop (a replay in a window may
  // sleep long for a gap in its recorded clock).
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR && !stopSignalled()) {
  }
}

}  // namespace bf
