// The last stage of the mix: brings the quietened mix back to its level and
// keeps its peaks under full scale with a soft limiter, so that music plus any
// number of effects at once never clips. Plain arithmetic on 16-bit stereo.
#pragma once

namespace bf {

class SoftLimiter {
 public:
  // Levels as shares of full scale. Below the knee a sample keeps its level;
  // above it peaks bend smoothly toward the ceiling and never reach it.
  static constexpr float kKnee = 0.70f;
  static constexpr float kCeiling = 0.94f;
  // How long the gain takes to come back after a peak (to 1/e of the way).
  static constexpr float kReleaseSeconds = 0.08f;

  explicit SoftLimiter(int sampleRate);
  // Multiplies interleaved stereo frames by `gain` and limits them, in place.
  void process(short* samples, int frames, float gain);
  // The gain applied to the last frame (1 when no peak is being held down).
  float currentGain() const { return gain_; }

  // The level a peak of `level` (a share of full scale, >= 0) is brought to.
  static float limitedLevel(float level);

 private:
  float release_ = 0.0f;  // share of the way back to 1 per frame
  float gain_ = 1.0f;
};

}  // namespace bf
