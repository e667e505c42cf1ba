// The assist clock: readings at a percent of the real clock's pace, rounded
// down, never jumping when the percent changes; sleeps that reach their
// targets in its own milliseconds; the plain pace exactly the real clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/assist_clock.h"
#include "platform/headless/headless.h"

namespace bf {
namespace {

// A real clock stand-in that tells how it was asked to sleep.
class SleepLog : public Clock {
 public:
  int milliseconds() override { return now; }
  void sleepMs(int ms) override {
    sleptMs.push_back(ms);
    now += std::max(0, ms);
  }
  void sleepUntilPast(int targetMs) override {
    pastTargets.push_back(targetMs);
    now = std::max(now + 1, targetMs + 1);
  }
  int now = 1000;
  std::vector<int> sleptMs, pastTargets;
};

TEST(AssistClock, ReadsAPercentOfTheRealTimeSinceItStartedRoundedDown) {
  struct Case {
    int percent;
    int realMs;     // real milliseconds since the clock was made
    int readingMs;  // what it reads then, from its start at 1000
  };
  const Case cases[] = {
      {100, 0, 1000},    {100, 1, 1001},    {100, 12345, 13345},
      {90, 9, 1008},     {90, 10, 1009},    {90, 1000, 1900},
      {80, 1, 1000},     {80, 2, 1001},     {80, 4, 1003},     {80, 5, 1004}, {80, 1000, 1800},
      {70, 3, 1002},     {70, 10, 1007},    {70, 60000, 43000},
      {60, 1, 1000},     {60, 2, 1001},     {60, 5, 1003},     {60, 3600000, 2161000},
      // Ten days of real time, past what 32 bits hold when multiplied out.
      {60, 864000000, 518401000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.percent) + " %, " + std::to_string(c.realMs) + " ms");
    auto real = std::make_shared<SleepLog>();
    AssistClock clock(real, c.percent);
    real->now += c.realMs;
    EXPECT_EQ(clock.milliseconds(), c.readingMs);
  }
}

TEST(AssistClock, AChangeOfPercentKeepsTheReadingAndGoesOnAtTheNewPace) {
  auto real = std::make_shared<SleepLog>();
  AssistClock clock(real, 80);
  real->now += 1003;  // 802.4 ms at 80 %
  EXPECT_EQ(clock.milliseconds(), 1802);
  clock.setPercent(60);
  EXPECT_EQ(clock.milliseconds(), 1802);
  real->now += 10;
  EXPECT_EQ(clock.milliseconds(), 1808);
  // Back to the plain pace: real milliseconds one for one from here, no catching up.
  clock.setPercent(100);
  EXPECT_EQ(clock.milliseconds(), 1808);
  real->now += 7;
  EXPECT_EQ(clock.milliseconds(), 1815);
  // Outside 1..100 it is kept within them.
  clock.setPercent(0);
  EXPECT_EQ(clock.percent(), 1);
  clock.setPercent(250);
  EXPECT_EQ(clock.percent(), 100);
  // A reading never runs backwards over many changes.
  int last = clock.milliseconds();
  for (int step = 0; step < 500; ++step) {
    clock.setPercent(kAssistChoices[step % 5]);
    real->now += step % 3;
    const int now = clock.milliseconds();
    EXPECT_GE(now, last) << step;
    last = now;
  }
}

// Each sleep ends no earlier than its target in the assist clock's own
// milliseconds and no later than the next real millisecond allows; at 100 the
// real clock is asked exactly what the game asked.
TEST(AssistClock, SleepsReachTheirTargetsInItsOwnMilliseconds) {
  struct Case {
    int percent;
    int sleepMs;          // sleepMs(N) asked, and the real sleep it becomes
    int realSleepMs;
    int pastTarget;       // sleepUntilPast(T) asked 1000 real ms after the start
    int realPastTarget;   // and the real target it becomes
  };
  const Case cases[] = {
      {100, 13, 13, 2003, 2003},
      {90, 9, 10, 1903, 2004},    // reading 1904 first at real 2005 (2004.44..)
      {80, 13, 17, 1803, 2004},   // reading 1804 first at real 2005
      {70, 1, 2, 1700, 2001},
      {60, 3, 5, 1601, 2003},     // reading 1602 first at real 2004 (2003.33..)
      {60, 0, 0, 1400, 1668},     // a target long past: the real clock still sleeps its millisecond
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.percent) + " %");
    auto real = std::make_shared<SleepLog>();
    AssistClock clock(real, c.percent);
    const int before = clock.milliseconds();
    clock.sleepMs(c.sleepMs);
    ASSERT_EQ(real->sleptMs.size(), 1u);
    EXPECT_EQ(real->sleptMs[0], c.realSleepMs);
    EXPECT_GE(clock.milliseconds() - before, c.sleepMs);

    real->now = 2000;
    clock.sleepUntilPast(c.pastTarget);
    ASSERT_EQ(real->pastTargets.size(), 1u);
    EXPECT_EQ(real->pastTargets[0], c.realPastTarget);
    EXPECT_GT(clock.milliseconds(), c.pastTarget);
    // Woken the first real millisecond it reads past the target (or at once when it was).
    real->now -= 1;
    if (real->now > 2000) {
      EXPECT_LE(clock.milliseconds(), c.pastTarget);
    }
  }
}

// The frame's end waits "until the clock passes 3 ms on" on a clock that
// cannot tell when that is (the headless one naps 1 ms a call): it comes
// back, reads, and naps again until it is past, at any pace.
TEST(AssistClock, TheFramesWaitOnTheVirtualClockEndsPastItsTarget) {
  for (int percent : kAssistChoices) {
    SCOPED_TRACE(percent);
    auto real = std::make_shared<VirtualClock>(1000, 13);
    AssistClock clock(real, percent);
    for (int frame = 0; frame < 50; ++frame) {
      clock.frameShown();
      const int target = clock.milliseconds() + 3;
      int naps = 0;
      do {
        clock.sleepUntilPast(target);
        ++naps;
      } while (clock.milliseconds() <= target && naps < 100);
      EXPECT_GT(clock.milliseconds(), target);
      // No more real naps than the target takes at this pace, plus the one that rounds.
      EXPECT_LE(naps, 3 * 100 / percent + 2);
    }
  }
}

TEST(GameAssist, OnlyTheChoicesAreTakenAndTheInstalledClockFollowsThem) {
  for (int percent : {100, 90, 80, 70, 60}) EXPECT_TRUE(validAssist(percent)) << percent;
  for (int percent : {0, 50, 75, 85, 101, 110, -80}) EXPECT_FALSE(validAssist(percent)) << percent;

  HeadlessServices headless = installHeadlessServices();
  installAssistClock();
  setGameAssist(80);
  EXPECT_EQ(gameAssist(), 80);
  const int start = services().clock->milliseconds();
  headless.clock->advance(100);
  EXPECT_EQ(services().clock->milliseconds(), start + 80);
  // A value that is no choice gives the plain pace.
  setGameAssist(75);
  EXPECT_EQ(gameAssist(), 100);
  headless.clock->advance(100);
  EXPECT_EQ(services().clock->milliseconds(), start + 180);
  // Without an assist clock installed it only says what journals record.
  const HeadlessServices plain = installHeadlessServices();
  setGameAssist(60);
  EXPECT_EQ(gameAssist(), 60);
  EXPECT_EQ(services().clock, plain.clock);
  setGameAssist(100);
}

}  // namespace
}  // namespace bf
