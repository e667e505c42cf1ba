#include "support/delta_clock.h"

#include "platform/platform.h"

namespace bf {

void DeltaClock::init(int& lastFrameMs) { lastFrameMs = milliseconds(); }

void DeltaClock::update(float& frameDelta, int& lastFrameMs) {
  // Integer milliseconds, then a 32-bit real times the 32-bit real 0.001.
  frameDelta = static_cast<float>(milliseconds() - lastFrameMs) * 0.001f;
  // Read again: the moment between the two reads belongs to no frame.
  lastFrameMs = milliseconds();
}

void endFrame(int& frameCounter) {
  frameCounter = frameCounter + 1;
  if (frameCounter > 10) frameCounter = 0;
  const int target = milliseconds() + 3;
  // A 1 ms nap repeated until the clock is past the target. A real clock
  // sleeps the whole stretch in one go (each wake-up costs the system a task
  // switch and the window a look for events); the virtual clock naps 1 ms.
  do {
    sleepUntilPast(target);
  } while (milliseconds() <= target);
}

void FrameTimer::start() { startMs = milliseconds(); }

int FrameTimer::elapsed() { return startMs == 0 ? 0 : milliseconds() - startMs; }

int FrameTimer::expired() {
  if (enabled == 0) return 0;
  return elapsed() > durationMs ? 1 : 0;
}

}  // namespace bf
