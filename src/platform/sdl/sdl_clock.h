// The Clock service over the system's monotonic clock; sleeps with SDL_Delay,
// or to the exact moment the millisecond reading passes a target.
#pragma once

#include <cstdint>

#include "platform/services.h"

namespace bf {

class SdlClock : public Clock {
 public:
  SdlClock();
  ~SdlClock() override;
  // Whole milliseconds since the clock was made.
  int milliseconds() override;
  // Sleeps at least `ms` milliseconds; nothing for 0 or less.
  void sleepMs(int ms) override;
  // One sleep to the moment milliseconds() first reads targetMs + 1 (at least 1 ms).
  void sleepUntilPast(int targetMs) override;

 private:
  int64_t startNs_ = 0;
};

}  // namespace bf
