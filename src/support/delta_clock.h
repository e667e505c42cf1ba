// Frame timing on the platform's millisecond clock: the frame delta, the frame
// end (counter and minimum frame time) and a one-shot frame timer.
#pragma once

namespace bf {

// Seconds between two frames. Its state lives in the game-wide variables
// frameDelta and lastFrameMs, which the caller passes in.
struct DeltaClock {
  // lastFrameMs = milliseconds().
  static void init(int& lastFrameMs);
  // frameDelta = (milliseconds() - lastFrameMs) * 0.001; then lastFrameMs = milliseconds(), read again.
  static void update(float& frameDelta, int& lastFrameMs);
  static float delta(const float& frameDelta) { return frameDelta; }
};

// Advances frameCounter through 0..10, then sleeps until the clock reads more
// than 3 ms past the moment after the counter step (at least one sleep).
void endFrame(int& frameCounter);

// A one-shot millisecond timer. expired() asks elapsed() virtually, so a timer
// that measures time differently keeps the expiry test.
class FrameTimer {
 public:
  virtual ~FrameTimer() = default;
  virtual void start();
  virtual int elapsed();  // 0 when never started
  virtual int expired();  // 0 when disabled, else 1 once elapsed() > durationMs

  int startMs = 0;
  int durationMs = 0;
  int enabled = 1;
};

}  // namespace bf
