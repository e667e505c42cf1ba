/*
 * Noise, filters and level helpers that work one sample at a time; noise and filters carry state
 * between calls, so call order shapes the result.
 */
#include "sound/dsp.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

float Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  // The top 24 bits fit a float exactly: 0 gives -1, 8388608 gives 0.
  return static_cast<float>(state_ >> 8) / 8388608.0f - 1.0f;
}

float Noise::range(float lo, float hi) { return lo + (hi - lo) * (next() + 1.0f) * 0.5f; }

float LowPass::process(float in, float cutoffHz, float rate) {
  float k = 1.0f - std::exp(-2.0f * static_cast<float>(kPi) * cutoffHz / rate);
  state_ += k * (in - state_);
  return state_;
}

float HighPass::process(float in, float cutoffHz, float rate) {
  return in - low_.process(in, cutoffHz, rate);
}

void normalize(std::vector<float>& samples, float peak) {
  float largest = 0.0f;
  for (float s : samples) largest = std::max(largest, std::fabs(s));
  // Silence stays as it is, which avoids dividing by zero.
  if (largest <= 0.0f) return;
  float gain = peak / largest;
  for (float& s : samples) s *= gain;
}

void fadeOut(std::vector<float>& samples, size_t count) {
  count = std::min(count, samples.size());
  size_t start = samples.size() - count;
  // With count 4 the gains are 0.75, 0.5, 0.25 and 0.
  for (size_t i = 0; i < count; ++i)
    samples[start + i] *= 1.0f - static_cast<float>(i + 1) / static_cast<float>(count);
}

}  // namespace assetgen
