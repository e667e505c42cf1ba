// The game's clock slowed for a player who finds the game too fast: an
// AssistClock reads the clock beneath it at a percent of its pace, so every
// move the game makes by the frame's time goes that much slower, while the
// music (played by the audio device's own clock) keeps its tempo.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/services.h"

namespace bf {

// The plain game's pace, and the paces a player may choose (percent of the real clock's).
constexpr int kNoAssist = 100;
constexpr int kAssistChoices[] = {100, 90, 80, 70, 60};
bool validAssist(int percent);

// Runs at `percent` of the inner clock's pace. Its reading starts at the inner
// clock's and never jumps: a change of percent keeps the reading where it is and
// goes on from there at the new pace. At 100 it reads exactly what the inner
// clock reads, and sleeps exactly as it does. Sleeps reach their targets in this
// clock's milliseconds (a sleep of 10 ms at 80 % sleeps 13 real ones).
class AssistClock : public Clock {
 public:
  // `percent` is kept within 1..100.
  explicit AssistClock(std::shared_ptr<Clock> inner, int percent = kNoAssist);
  void setPercent(int percent);
  int percent() const { return percent_; }
  int milliseconds() override;
  void sleepMs(int ms) override;
  void sleepUntilPast(int targetMs) override;
  void frameShown() override { inner_->frameShown(); }

 private:
  // This clock's reading when the inner one reads `inner`.
  int64_t readingAt(int64_t inner) const;
  std::shared_ptr<Clock> inner_;
  int percent_;
  int64_t innerBase_ = 0;    // the inner clock's reading when the percent was last set
  int64_t readingBase_ = 0;  // this clock's reading then
};

// The program's assist. installAssistClock() puts an AssistClock over the
// installed clock (before any recorder wraps it, so a journal holds the slowed
// readings and replays them without knowing the assist). setGameAssist() is
// called when a game starts, before its journal begins: the installed assist
// clock runs at that percent from then on, and journals begun from then on say
// it. Without an installed assist clock it only sets what journals say. A
// percent that is not one of kAssistChoices gives the plain pace.
void installAssistClock();
void setGameAssist(int percent);
// The percent setGameAssist() set last (100 until then).
int gameAssist();

}  // namespace bf
