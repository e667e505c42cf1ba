// The game's generator: fixed outputs for a seed, unbiased ranges, reals below the top.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "platform/platform.h"
#include "platform/random.h"

namespace bf {
namespace {

TEST(Random, Seed42GivesTheFixedOutputs) {
  Pcg32 g;
  g.seed(42);
  EXPECT_EQ(g.next(), 0xa15c02b7u);
  EXPECT_EQ(g.next(), 0x7b47f409u);
  EXPECT_EQ(g.next(), 0xba1d3330u);
}

TEST(Random, NegativeSeedsAddAsUnsigned) {
  // seed: state 0, one step, state += seed (mod 2^64), one step.
  const uint64_t inc = (54u << 1) | 1u, mul = 6364136223846793005ULL;
  const uint64_t expected = ((inc - 1) * mul + inc);  // (inc + 2^64 - 1) after one step, then stepped
  Pcg32 g;
  g.seed(-1);
  EXPECT_EQ(g.state(), expected);
}

TEST(Random, IntRangeEitherOrderAndEveryValue) {
  seedRandom(7);
  std::map<int, int> counts;
  for (int i = 0; i < 9000; ++i) {
    const int v = randomInt(9, 1);
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 9);
    ++counts[v];
  }
  EXPECT_EQ(counts.size(), 9u);
  for (const auto& [value, n] : counts) EXPECT_NEAR(n, 1000, 150) << value;
  EXPECT_EQ(randomInt(5, 5), 5);
  // The full int range does not overflow.
  const int wide = randomInt(INT32_MIN, INT32_MAX);
  (void)wide;
}

TEST(Random, IntMatchesTheRejectionRule) {
  // With n = 3 the threshold is (2^32 - 3) mod 3 = 1: only an output of 0 is redrawn.
  Pcg32 reference, g;
  reference.seed(99);
  g.seed(99);
  for (int i = 0; i < 100; ++i) {
    uint32_t r;
    do r = reference.next();
    while (r < 1u);
    EXPECT_EQ(g.nextInt(-1, 1), -1 + static_cast<int>(r % 3));
  }
}

TEST(Random, RealStaysBelowTheTop) {
  Pcg32 g;
  g.seed(1);
  for (int i = 0; i < 10000; ++i) {
    const float v = g.nextReal(0.8f, 1.0f);
    ASSERT_GE(v, 0.8f);
    ASSERT_LT(v, 1.0f);
  }
  // A range so narrow that most draws round up to the top.
  const float lo = 1.0f, hi = std::nextafter(1.0f, 2.0f);
  for (int i = 0; i < 1000; ++i) ASSERT_LT(g.nextReal(hi, lo), hi);
}

TEST(Angles, ExactAtRightAngles) {
  EXPECT_EQ(sinDeg(90), 1.0f);
  EXPECT_EQ(sinDeg(180), 0.0f);
  EXPECT_EQ(cosDeg(90), 0.0f);
  EXPECT_EQ(cosDeg(-180), -1.0f);
  EXPECT_EQ(sinDeg(-90), -1.0f);
  EXPECT_NEAR(sinDeg(30), 0.5f, 1e-7f);
  EXPECT_NEAR(cosDeg(60.5f), std::cos(60.5 * M_PI / 180.0), 1e-7);
}

}  // namespace
}  // namespace bf
