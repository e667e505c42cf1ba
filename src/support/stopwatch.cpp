/*
 * Keeps time without ticking: a reading is worked out from `base` and the platform clock at the
 * moment it is asked for. While running, `base` is the clock time at which the reading crosses
 * zero; while paused it is the reading itself, negated when counting down. Changing state,
 * direction or speed therefore has to keep `base` in step so the reading carries over. Text output
 * starts from the truncated reading.
 */
#include "support/stopwatch.h"

#include <cmath>
#include <cstdlib>

#include "platform/platform.h"

namespace bf {

namespace {

double now() { return static_cast<double>(milliseconds()); }

// `base` for a reading of `value` in the given state, at clock `at`.
float baseFor(double value, bool running, bool countUp, double speed, double at) {
  if (running) return static_cast<float>(countUp ? at - value / speed : at + value / speed);
  return static_cast<float>(countUp ? value : -value);
}

}  // namespace

Stopwatch Stopwatch::create(int startMs, int running, int countUp, float speed) {
  Stopwatch s;
  s.speed = speed;
  s.running = running == 1 ? 1 : 0;
  s.countUp = countUp == 1 ? 1 : 0;
  s.base = baseFor(startMs, s.running == 1, s.countUp == 1, speed, now());
  return s;
}

double Stopwatch::reading(double at) const {
  if (running == 1) return (countUp == 1 ? at - base : base - at) * static_cast<double>(speed);
  return countUp == 1 ? base : -static_cast<double>(base);
}

int Stopwatch::ms() const { return static_cast<int>(std::trunc(reading(now()))); }

void Stopwatch::setTime(int value) { base = baseFor(value, running == 1, countUp == 1, speed, now()); }

void Stopwatch::addTime(int amount, int exact) {
  // A running reading is a clock distance times speed, so at speed 2 an exact 100 moves `base` by
  // 50 and the reading by 100; inexact, the reading moves by 200.
  const double step = (exact == 1 && running == 1) ? amount / static_cast<double>(speed) : amount;
  // A running count-up grows when `base` moves back in time, a paused one when `base` itself
  // grows; counting down mirrors both.
  const bool raiseBase = running == 1 ? countUp != 1 : countUp == 1;
  base = static_cast<float>(raiseBase ? base + step : base - step);
}

void Stopwatch::setSpeed(float newSpeed) {
  if (running == 1) {
    // Pausing settles the reading at the old speed, so this must come before the new speed is
    // stored.
    pause(1);
    speed = newSpeed;
    pause(0);
  } else {
    speed = newSpeed;
  }
}

void Stopwatch::pause(int flag) {
  if (flag == 1 && running == 1) {
    running = 0;
    // Counting down, this yields the negated reading, which is just how a paused count-down is
    // stored.
    base = static_cast<float>((now() - base) * static_cast<double>(speed));
  } else if (flag != 1 && running == 0) {
    running = 1;
    base = static_cast<float>(now() - base / static_cast<double>(speed));
  }
}

void Stopwatch::reverse() {
  if (running == 1) {
    const double before = now();
    const double frozen = base;
    const double after = now();
    // Mirrors `base` around the present: at clock 1500, base 1000 and speed 1 read 500; the new
    // base 2000 gives 2000 - 1500 = 500 counting down.
    base = static_cast<float>(before + after - frozen);
  } else {
    base = -base;
  }
  countUp = 1 - countUp;
}

std::string Stopwatch::padLeft(const std::string& text, const std::string& pad, int width) {
  std::string result;
  for (int i = static_cast<int>(text.size()); i < width; ++i) result += pad;
  return result + text;
}

std::string Stopwatch::format(int fixed, int withMs, int isSigned, int padded) const {
  long long r = ms();
  const bool negative = r < 0;
  if (negative && isSigned == 0) {
    if (fixed != 0) {
      if (withMs != 0) return padded != 0 ? "00:00:00.000" : "0:0:0.0";
      return padded != 0 ? "00:00:00" : "0:0:0";
    }
    return padded != 0 ? "000" : "0";
  }
  if (negative) r = -r;
  // With all fields shown, 3723004 ms becomes 01:02:03.004 padded and 1:2:3.4 unpadded; hours do
  // not wrap at 24.
  const long long hours = r / 3600000;
  long long rest = r % 3600000;
  const long long minutes = rest / 60000;
  rest %= 60000;
  const long long seconds = rest / 1000;
  const long long millis = rest % 1000;

  auto field = [padded](long long value, int width) {
    const std::string digits = std::to_string(value);
    return padded != 0 ? padLeft(digits, "0", width) : digits;
  };

  std::string text;
  if (fixed != 0) {
    text = field(hours, 2) + ":" + field(minutes, 2) + ":" + field(seconds, 2);
    if (withMs != 0) text += "." + field(millis, 3);
  } else {
    // Once a larger field is shown, smaller ones follow even at zero: 3600000 without milliseconds
    // gives 1:0:0 unpadded.
    bool shown = false;
    if (hours != 0) {
      text += field(hours, 2) + ":";
      shown = true;
    }
    if (minutes != 0 || shown) {
      text += field(minutes, 2) + ":";
      shown = true;
    }
    if (withMs != 0) {
      if (seconds != 0 || shown) text += field(seconds, 2) + ".";
      text += field(millis, 3);
    } else {
      text += field(seconds, 2);
    }
  }
  return negative ? "-" + text : text;
}

void restartStopwatch(Stopwatch& stopwatch) { stopwatch = Stopwatch::create(0, 1, 1, 1.0f); }

}  // namespace bf
