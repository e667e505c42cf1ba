#include "platform/audio/limiter.h"

#include <algorithm>
#include <cmath>

namespace bf {

SoftLimiter::SoftLimiter(int sampleRate) {
  const float rate = float(std::max(sampleRate, 1000));
  release_ = 1.0f - std::exp(-1.0f / (kReleaseSeconds * rate));
}

float SoftLimiter::limitedLevel(float level) {
  if (level <= kKnee) return level;
  // Slope 1 at the knee, flattening toward the ceiling.
  const float room = kCeiling - kKnee;
  return kKnee + room * std::tanh((level - kKnee) / room);
}

void SoftLimiter::process(short* samples, int frames, float gain) {
  constexpr float kFull = 32768.0f;
  for (int i = 0; i < frames; ++i) {
    const float left = float(samples[2 * i]) * gain / kFull;
    const float right = float(samples[2 * i + 1]) * gain / kFull;
    const float peak = std::max(std::abs(left), std::abs(right));
    // The gain this frame needs; it drops at once and comes back slowly, so
    // a burst is held down as a whole instead of being bent wave by wave.
    const float wanted = peak > kKnee ? limitedLevel(peak) / peak : 1.0f;
    gain_ = wanted < gain_ ? wanted : gain_ + (wanted - gain_) * release_;
    for (int c = 0; c < 2; ++c) {
      const float v = std::clamp((c == 0 ? left : right) * gain_, -kCeiling, kCeiling);
      samples[2 * i + c] = static_cast<short>(std::lround(v * 32767.0f));
    }
  }
}

}  // namespace bf
