// A millisecond stopwatch on the platform clock: runs or stands still, counts up
// or down, at any speed, and reads as a number or as text.
#pragma once

#include <string>

namespace bf {

class Stopwatch {
 public:
  // A stopwatch reading startMs now; a flag counts as set only when it equals 1.
  static Stopwatch create(int startMs, int running, int countUp, float speed);
  // The reading becomes value; state and speed unchanged.
  void setTime(int value);
  // The reading grows by amount (exact = 1 or paused), else by amount x speed.
  void addTime(int amount, int exact);
  // Changes the speed without a jump in the reading.
  void setSpeed(float speed);
  // flag 1 freezes a running stopwatch; any other value resumes a paused one.
  void pause(int flag);
  void setPaused(int flag) { pause(flag); }
  // The reading, truncated toward zero.
  int ms() const;
  // The reading as h:m:s(.ms) text (see the .cpp for the layout rules).
  std::string format(int fixed, int withMs, int isSigned, int padded) const;
  // text with (width - length) copies of pad in front.
  static std::string padLeft(const std::string& text, const std::string& pad, int width);
  // Counting up becomes counting down and back, without changing the reading.
  void reverse();

  float base = 0.0f;
  int running = 0;
  int countUp = 0;
  float speed = 0.0f;

 private:
  double reading(double now) const;
};

// Replaces a stopwatch by a fresh one: reading 0, running, counting up, speed 1.
void restartStopwatch(Stopwatch& stopwatch);

}  // namespace bf
