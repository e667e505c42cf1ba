#include "sound/effects.h"

#include <array>
#include <cmath>

#include "sound/dsp.h"
#include "sound/ogg_encoder.h"

namespace assetgen {

namespace {

constexpr float kRate = static_cast<float>(kSoundRate);
// Peaks stay below -3 dBFS, leaving room for the codec's small overshoot.
constexpr float kPeak = 0.68f;

std::vector<float> silence(double seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * kRate), 0.0f);
}

float attackDecay(float t, float attack, float decay) {
  return (1.0f - std::exp(-t / attack)) * std::exp(-t / decay);
}

void finish(std::vector<float>& samples, double fadeSeconds, float peak = kPeak) {
  fadeOut(samples, static_cast<size_t>(fadeSeconds * kRate));
  normalize(samples, peak);
}

}  // namespace

std::vector<float> synthPop() {
  std::vector<float> out = silence(0.08);
  Noise noise(0x5eed0001);
  HighPass clickFilter;
  LowPass toneFilter;
  double phase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    // A quick downward pitch flick gives the "pop"; the body rings at ~640 Hz.
    float freq = 640.0f + 880.0f * std::exp(-t / 0.006f);
    phase += 2.0 * kPi * freq / kRate;
    float tone = static_cast<float>(std::sin(phase) + 0.22 * std::sin(2.0 * phase));
    tone = toneFilter.process(tone, 5000.0f, kRate) * attackDecay(t, 0.0007f, 0.017f);
    float click = clickFilter.process(noise.next(), 2500.0f, kRate) * std::exp(-t / 0.0012f);
    out[i] = tone + 0.35f * click;
  }
  finish(out, 0.006);
  return out;
}

std::vector<float> synthBroken() {
  std::vector<float> out = silence(0.26);
  Noise noise(0x5eed0002);
  // Shards: each strikes its own set of high, inharmonic partials.
  constexpr std::array<float, 5> shardTimes{0.0f, 0.016f, 0.037f, 0.062f, 0.095f};
  constexpr std::array<float, 5> shardLevels{1.0f, 0.7f, 0.55f, 0.4f, 0.28f};
  for (size_t k = 0; k < shardTimes.size(); ++k) {
    std::array<float, 4> freqs{}, decays{}, phases{};
    for (size_t p = 0; p < freqs.size(); ++p) {
      freqs[p] = noise.range(1900.0f, 7800.0f);
      decays[p] = noise.range(0.025f, 0.075f);
      phases[p] = noise.range(0.0f, 6.28f);
    }
    HighPass crack;
    size_t start = static_cast<size_t>(shardTimes[k] * kRate);
    for (size_t i = start; i < out.size(); ++i) {
      float t = static_cast<float>(i - start) / kRate;
      float ring = 0.0f;
      for (size_t p = 0; p < freqs.size(); ++p)
        ring += std::sin(phases[p] + 2.0f * static_cast<float>(kPi) * freqs[p] * t) *
                attackDecay(t, 0.0004f, decays[p]);
      float burst = crack.process(noise.next(), 3000.0f, kRate) * std::exp(-t / 0.004f);
      out[i] += shardLevels[k] * (0.3f * ring + 0.8f * burst);
    }
  }
  // A low glassy body under the shards.
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    out[i] += 0.35f * std::sin(2.0f * static_cast<float>(kPi) * 1240.0f * t) *
              attackDecay(t, 0.001f, 0.06f);
  }
  finish(out, 0.03);
  return out;
}

std::vector<float> synthExplosion() {
  std::vector<float> out = silence(0.70);
  Noise noise(0x5eed0003);
  LowPass burstFilter, burstFilter2, rumbleFilter;
  double boomPhase = 0.0;
  for (size_t i = 0; i < out.size(); ++i) {
    float t = static_cast<float>(i) / kRate;
    // The burst darkens as it dies away (two poles, so the hiss falls off quickly).
    float cutoff = 250.0f + 6000.0f * std::exp(-t / 0.1f);
    float burst = burstFilter2.process(burstFilter.process(noise.next(), cutoff, kRate), cutoff,
                                       kRate) *
                  attackDecay(t, 0.002f, 0.2f);
    float rumble = rumbleFilter.process(noise.next(), 110.0f, kRate) * attackDecay(t, 0.01f, 0.3f);
    float boomFreq = 38.0f + 70.0f * std::exp(-t / 0.2f);
    boomPhase += 2.0 * kPi * boomFreq / kRate;
    float boom = static_cast<float>(std::sin(boomPhase)) * attackDecay(t, 0.004f, 0.26f);
    float mix = 1.1f * burst + 3.0f * rumble + 0.9f * boom;
    // Gentle saturation rounds off the first crack.
    out[i] = std::tanh(1.4f * mix);
  }
  // Noise overshoots more after encoding; aim lower to land near -3 dBFS.
  finish(out, 0.05, 0.57f);
  return out;
}

std::vector<float> synthPower() {
  std::vector<float> out = silence(0.35);
  // C6, E6, G6, C7: a major arpeggio going up.
  constexpr std::array<float, 4> notes{1046.5f, 1318.5f, 1568.0f, 2093.0f};
  for (size_t n = 0; n < notes.size(); ++n) {
    size_t start = static_cast<size_t>(0.05 * static_cast<double>(n) * kRate);
    float decay = n + 1 == notes.size() ? 0.11f : 0.07f;
    for (size_t i = start; i < out.size(); ++i) {
      float t = static_cast<float>(i - start) / kRate;
      float w = 2.0f * static_cast<float>(kPi) * notes[n] * t;
      // Upper partials fade faster, as on a struck bell.
      float tone = std::sin(w) * std::exp(-t / decay) +
                   0.25f * std::sin(2.0f * w) * std::exp(-t / (decay * 0.5f)) +
                   0.1f * std::sin(3.0f * w) * std::exp(-t / (decay * 0.3f));
      out[i] += 0.6f * tone * (1.0f - std::exp(-t / 0.0015f));
    }
  }
  finish(out, 0.03);
  return out;
}

}  // namespace assetgen
