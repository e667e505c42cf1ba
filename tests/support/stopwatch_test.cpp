// Stopwatch readings over a virtual clock: creation, pause/resume, speed,
// counting down, time edits and the text layouts.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "support/stopwatch.h"

namespace bf {
namespace {

class StopwatchTest : public ::testing::Test {
 protected:
  void SetUp() override { h = installHeadlessServices(); h.clock->set(5000); }
  void advance(int ms) { h.clock->advance(ms); }
  HeadlessServices h;
};

TEST_F(StopwatchTest, CountsUpFromCreation) {
  Stopwatch s = Stopwatch::create(0, 1, 1, 1.0f);
  EXPECT_EQ(s.ms(), 0);
  advance(1000);
  EXPECT_EQ(s.ms(), 1000);
}

TEST_F(StopwatchTest, PausedTimeIsLeftOut) {
  Stopwatch s = Stopwatch::create(0, 1, 1, 1.0f);
  advance(5000);
  s.pause(s.running);  // freeze
  EXPECT_EQ(s.running, 0);
  advance(10000);
  EXPECT_EQ(s.ms(), 5000);
  s.pause(s.running);  // resume
  EXPECT_EQ(s.running, 1);
  EXPECT_EQ(s.ms(), 5000);
  advance(250);
  EXPECT_EQ(s.ms(), 5250);
  // pause(1) on a paused one and pause(0) on a running one change nothing.
  s.pause(0);
  EXPECT_EQ(s.ms(), 5250);
}

TEST_F(StopwatchTest, SpeedChangeKeepsTheReading) {
  Stopwatch s = Stopwatch::create(0, 1, 1, 2.0f);
  advance(1000);
  EXPECT_EQ(s.ms(), 2000);
  s.setSpeed(1.0f);
  EXPECT_EQ(s.ms(), 2000);
  advance(1000);
  EXPECT_EQ(s.ms(), 3000);
}

TEST_F(StopwatchTest, CountsDownPastZero) {
  Stopwatch s = Stopwatch::create(10000, 1, 0, 1.0f);
  advance(6000);
  EXPECT_EQ(s.ms(), 4000);
  advance(4500);
  EXPECT_EQ(s.ms(), -500);
  s.pause(1);
  advance(1000);
  EXPECT_EQ(s.ms(), -500);
  s.reverse();  // now counting up from -500
  EXPECT_EQ(s.ms(), -500);
  s.pause(0);
  advance(700);
  EXPECT_EQ(s.ms(), 200);
}

TEST_F(StopwatchTest, ReverseWhileRunningKeepsTheReading) {
  Stopwatch s = Stopwatch::create(3000, 1, 1, 1.0f);
  s.reverse();
  EXPECT_EQ(s.countUp, 0);
  EXPECT_EQ(s.ms(), 3000);
  advance(1000);
  EXPECT_EQ(s.ms(), 2000);
}

TEST_F(StopwatchTest, SetAndAddTime) {
  struct Case {
    int running, countUp, exact;
    int expected;  // reading after setTime(1000), addTime(500, exact)
  };
  // At speed 2 an inexact amount on a running stopwatch counts as real time.
  const Case cases[] = {
      {1, 1, 1, 1500}, {1, 1, 0, 2000}, {1, 0, 1, 1500}, {1, 0, 0, 2000},
      {0, 1, 1, 1500}, {0, 1, 0, 1500}, {0, 0, 1, 1500}, {0, 0, 0, 1500},
  };
  for (const Case& c : cases) {
    Stopwatch s = Stopwatch::create(0, c.running, c.countUp, 2.0f);
    s.setTime(1000);
    EXPECT_EQ(s.ms(), 1000);
    s.addTime(500, c.exact);
    EXPECT_EQ(s.ms(), c.expected) << "running " << c.running << " up " << c.countUp << " exact " << c.exact;
  }
}

TEST_F(StopwatchTest, FlagsCountOnlyWhenOne) {
  Stopwatch s = Stopwatch::create(100, 2, 7, 1.0f);  // paused, counting down
  EXPECT_EQ(s.running, 0);
  EXPECT_EQ(s.countUp, 0);
  advance(1000);
  EXPECT_EQ(s.ms(), 100);
}

TEST_F(StopwatchTest, BaseIsA32BitReal) {
  // Far into a run the base rounds to the float step: 32 ms near 430 million.
  h.clock->set(430000000);
  Stopwatch s = Stopwatch::create(0, 1, 1, 1.0f);
  EXPECT_LE(std::abs(s.ms()), 16);
}

TEST_F(StopwatchTest, FormatLayouts) {
  struct Case {
    int reading, fixed, withMs, isSigned, padded;
    const char* text;
  };
  const Case cases[] = {
      {3723004, 1, 1, 1, 1, "01:02:03.004"},
      {3723004, 1, 1, 1, 0, "1:2:3.4"},
      {3723004, 0, 0, 0, 0, "1:2:3"},
      {5000, 0, 0, 1, 0, "5"},
      {5000, 0, 1, 0, 0, "5.0"},
      {42, 0, 1, 0, 1, "042"},
      {65000, 0, 0, 0, 1, "01:05"},
      {-1500, 0, 1, 1, 0, "-1.500"},
      {-1500, 1, 1, 0, 1, "00:00:00.000"},
      {-1500, 1, 1, 0, 0, "0:0:0.0"},
      {-1500, 1, 0, 0, 1, "00:00:00"},
      {-1500, 1, 0, 0, 0, "0:0:0"},
      {-1500, 0, 1, 0, 1, "000"},
      {-1500, 0, 0, 0, 0, "0"},
  };
  for (const Case& c : cases) {
    Stopwatch s = Stopwatch::create(c.reading, 0, 1, 1.0f);
    EXPECT_EQ(s.format(c.fixed, c.withMs, c.isSigned, c.padded), c.text) << c.reading;
  }
}

TEST(StopwatchPad, PadLeft) {
  EXPECT_EQ(Stopwatch::padLeft("7", "0", 2), "07");
  EXPECT_EQ(Stopwatch::padLeft("123", "0", 2), "123");
  EXPECT_EQ(Stopwatch::padLeft("ab", "-=", 4), "-=-=ab");
}

}  // namespace
}  // namespace bf
