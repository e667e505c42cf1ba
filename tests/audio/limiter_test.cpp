// The soft limiter at the end of the mix, on made-up stereo signals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/audio/limiter.h"

namespace bf {
namespace {

// A 440 Hz sine of the given peak (a share of full scale) on both channels,
// as the quietened mix holds it (a quarter of its level).
std::vector<short> quietenedSine(float level, int frames) {
  std::vector<short> out(size_t(frames) * 2);
  for (int i = 0; i < frames; ++i) {
    const float v = level / 4.0f * std::sin(2.0f * 3.14159265f * 440.0f * float(i) / 44100.0f);
    out[2 * i] = out[2 * i + 1] = short(std::lround(v * 32767.0f));
  }
  return out;
}

int peakOf(const std::vector<short>& s, size_t from = 0) {
  int most = 0;
  for (size_t i = from; i < s.size(); ++i) most = std::max(most, std::abs(int(s[i])));
  return most;
}

// Quiet signals keep their level; loud ones of any size end under the
// ceiling, the louder the closer to it, never at full scale.
TEST(SoftLimiterTest, KeepsQuietLevelsAndHoldsAnyPeakUnderTheCeiling) {
  struct Case {
    float level;     // the peak the mix would have had without headroom
    float minShare;  // the peak expected out, as a share of full scale
    float maxShare;
  };
  const Case cases[] = {
      {0.30f, 0.295f, 0.305f}, {0.69f, 0.68f, 0.70f},  {0.90f, 0.80f, 0.90f},
      {1.50f, 0.90f, SoftLimiter::kCeiling}, {3.99f, 0.93f, SoftLimiter::kCeiling},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    SoftLimiter limiter(44100);
    std::vector<short> s = quietenedSine(c.level, 44100 / 2);
    limiter.process(s.data(), int(s.size() / 2), 4.0f);
    const float share = float(peakOf(s)) / 32767.0f;
    EXPECT_GE(share, c.minShare);
    EXPECT_LE(share, c.maxShare + 1.0f / 32767.0f);
    EXPECT_LT(peakOf(s), 32767);
  }
}

// After a burst the gain comes back within a fraction of a second, so the
// quiet passage that follows is heard at its own level again.
TEST(SoftLimiterTest, GainComesBackAfterABurstAndMasterVolumeScales) {
  SoftLimiter limiter(44100);
  std::vector<short> burst = quietenedSine(3.0f, 4410);
  limiter.process(burst.data(), 4410, 4.0f);
  EXPECT_LT(limiter.currentGain(), 0.4f);
  std::vector<short> quiet = quietenedSine(0.4f, 44100);
  limiter.process(quiet.data(), 44100, 4.0f);
  EXPECT_GT(limiter.currentGain(), 0.99f);
  EXPECT_NEAR(float(peakOf(quiet, quiet.size() / 2)) / 32767.0f, 0.4f, 0.01f);

  // Half volume halves a quiet signal; volume 0 is silence.
  SoftLimiter half(44100);
  std::vector<short> s = quietenedSine(0.4f, 4410);
  half.process(s.data(), 4410, 2.0f);
  EXPECT_NEAR(float(peakOf(s)) / 32767.0f, 0.2f, 0.01f);
  SoftLimiter muted(44100);
  s = quietenedSine(0.4f, 4410);
  muted.process(s.data(), 4410, 0.0f);
  EXPECT_EQ(peakOf(s), 0);
}

}  // namespace
}  // namespace bf
