// Frame delta, frame end and frame timer over the virtual clock.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "support/delta_clock.h"

namespace bf {
namespace {

TEST(DeltaClock, MeasuresSecondsSinceTheLastUpdate) {
  HeadlessServices h = installHeadlessServices();
  float frameDelta = 99.0f;
  int lastFrameMs = 0;
  DeltaClock::init(lastFrameMs);
  EXPECT_EQ(lastFrameMs, h.clock->milliseconds());
  DeltaClock::update(frameDelta, lastFrameMs);
  EXPECT_EQ(frameDelta, 0.0f);  // same millisecond
  h.clock->advance(16);
  DeltaClock::update(frameDelta, lastFrameMs);
  EXPECT_EQ(frameDelta, 16.0f * 0.001f);
  EXPECT_EQ(DeltaClock::delta(frameDelta), frameDelta);
}

TEST(EndFrame, CountsToTenAndWaitsMoreThanThreeMs) {
  HeadlessServices h = installHeadlessServices();
  int counter = 0;
  std::vector<int> seen;
  for (int i = 0; i < 13; ++i) {
    const int before = h.clock->milliseconds();
    endFrame(counter);
    seen.push_back(counter);
    // The clock must read more than 3 ms past the start: 4 sleeps of 1 ms.
    EXPECT_EQ(h.clock->milliseconds() - before, 4);
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1, 2}));
}

TEST(FrameTimer, StartElapsedExpired) {
  HeadlessServices h = installHeadlessServices();
  FrameTimer timer;
  EXPECT_EQ(timer.elapsed(), 0);
  EXPECT_EQ(timer.expired(), 0);  // durationMs 0, never started: elapsed 0 is not > 0
  timer.start();
  EXPECT_EQ(timer.expired(), 0);
  h.clock->advance(1);
  EXPECT_EQ(timer.expired(), 1);
  timer.enabled = 0;
  EXPECT_EQ(timer.expired(), 0);
  timer.enabled = 1;
  timer.durationMs = 100;
  h.clock->advance(99);
  EXPECT_EQ(timer.elapsed(), 100);
  EXPECT_EQ(timer.expired(), 0);
  h.clock->advance(1);
  EXPECT_EQ(timer.expired(), 1);
}

// A timer that measures in tenths keeps the expiry test.
TEST(FrameTimer, ExpiryAsksTheOverriddenElapsed) {
  struct Tenths : FrameTimer {
    int elapsed() override { return FrameTimer::elapsed() / 10; }
  };
  HeadlessServices h = installHeadlessServices();
  Tenths timer;
  timer.durationMs = 5;
  timer.start();
  h.clock->advance(50);
  EXPECT_EQ(timer.expired(), 0);
  h.clock->advance(10);
  EXPECT_EQ(timer.expired(), 1);
}

}  // namespace
}  // namespace bf
