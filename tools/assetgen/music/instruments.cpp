/*
 * Synthesises instrument samples as 16-bit PCM by two routes. The sustained tones fill a
 * HarmonicRecipe, which harmonic() renders as an attack followed by a loop. The decaying ones
 * compute their samples directly, call fadeOut on the tail and go through oneShot, which sets no
 * loop. Both routes end in toPcm, which scales to a fixed peak, so loudness differences between
 * instruments are not kept in the data.
 */
#include "music/instruments.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "sound/dsp.h"

namespace assetgen {

namespace {

constexpr double kMiddleCHz = 261.6255653;

// A harmonic sound built cycle by cycle. Each voice plays `cycles` periods per
// loop, so detuned voices still meet again exactly at the loop's end.
struct HarmonicRecipe {
  int period = 64;              // samples per cycle at C-5
  int loopCycles = 1;           // cycles of the base voice in the loop
  std::vector<int> voiceCycles{1};
  std::vector<float> start;     // harmonic amplitudes at the onset
  std::vector<float> steady;    // harmonic amplitudes once settled
  float settleSamples = 400.0f; // time constant of the move from start to steady
  float riseSamples = 30.0f;    // volume rise at the onset
  // Should be several times settleSamples and riseSamples, because both curves run on through the
  // loop and any change left there recurs as a step at each repeat. The bass has 4096 against 500,
  // leaving e^-8.2, about 0.03%.
  int attackSamples = 2048;     // samples before the loop
  uint32_t seed = 1;
};

// Scales by the largest magnitude, so peak 0.95 puts the loudest sample at 31129 whatever the
// input level. The tiny starting value of largest keeps silent input from dividing by zero.
std::vector<int16_t> toPcm(const std::vector<float>& samples, float peak) {
  float largest = 1e-9f;
  for (float s : samples) largest = std::max(largest, std::fabs(s));
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i)
    pcm[i] = static_cast<int16_t>(std::lround(samples[i] / largest * peak * 32767.0f));
  return pcm;
}

Instrument harmonic(const char* name, const HarmonicRecipe& recipe) {
  const int loop = recipe.period * recipe.loopCycles;
  const int total = recipe.attackSamples + loop;
  Noise noise(recipe.seed);
  // One random phase per voice and harmonic, drawn once from the seed, so the harmonics don't all
  // peak together and the same recipe gives the same sample.
  std::vector<std::vector<float>> phases(recipe.voiceCycles.size());
  for (auto& voice : phases)
    for (size_t k = 0; k < recipe.steady.size(); ++k) voice.push_back(noise.range(0.0f, 6.2832f));
  std::vector<float> out(total, 0.0f);
  for (int n = 0; n < total; ++n) {
    float settle = std::exp(-n / recipe.settleSamples);
    float rise = 1.0f - std::exp(-n / recipe.riseSamples);
    double sum = 0.0;
    for (size_t v = 0; v < recipe.voiceCycles.size(); ++v) {
      // Whole cycles per loop make sample n + loop repeat the phase of sample n. The voice whose
      // count equals loopCycles is the one in tune.
      double cycle = 2.0 * kPi * recipe.voiceCycles[v] * n / loop;
      for (size_t k = 0; k < recipe.steady.size(); ++k) {
        // Reads start by steady's index, so start needs at least as many harmonics as steady.
        float amp = recipe.steady[k] + (recipe.start[k] - recipe.steady[k]) * settle;
        if (amp != 0.0f) sum += amp * std::sin((k + 1) * cycle + phases[v][k]);
      }
    }
    out[n] = rise * static_cast<float>(sum);
  }
  Instrument instrument;
  instrument.name = name;
  instrument.data = toPcm(out, 0.95f);
  // One cycle is period samples long, so this rate plays it 261.63 times a second: period 64 gives
  // 16744 Hz, period 128 gives 33488 Hz.
  instrument.baseRate = static_cast<int>(std::lround(kMiddleCHz * recipe.period));
  instrument.loopStart = recipe.attackSamples;
  instrument.loopLength = loop;
  return instrument;
}

// Saw-like spectrum rolled off above `cutoff` harmonics.
std::vector<float> sawSpectrum(int count, float cutoff) {
  std::vector<float> amps(count);
  for (int k = 1; k <= count; ++k) amps[k - 1] = 1.0f / k * std::exp(-(k - 1) / cutoff);
  return amps;
}

// Harmonics of a pulse wave, with the same roll-off as sawSpectrum. Width 0.5 all but removes the
// even harmonics, and width 0.25 every fourth one. Keep count below half the period, or the top
// harmonics alias.
std::vector<float> pulseSpectrum(int count, float width, float cutoff) {
  std::vector<float> amps(count);
  for (int k = 1; k <= count; ++k)
    amps[k - 1] = std::sin(static_cast<float>(kPi) * k * width) / k * std::exp(-(k - 1) / cutoff);
  return amps;
}

Instrument oneShot(const char* name, const std::vector<float>& samples, int rate) {
  Instrument instrument;
  instrument.name = name;
  instrument.data = toPcm(samples, 0.95f);
  instrument.baseRate = rate;
  return instrument;
}

}  // namespace

Instrument makeBass(float brightness) {
  HarmonicRecipe recipe;
  recipe.period = 64;
  recipe.start = sawSpectrum(24, 3.0f + 8.0f * brightness);
  recipe.steady = sawSpectrum(24, 1.2f + 2.0f * brightness);
  recipe.settleSamples = 500.0f;
  recipe.attackSamples = 4096;
  return harmonic("bass", recipe);
}

Instrument makeLead(float width, float brightness) {
  HarmonicRecipe recipe;
  recipe.period = 128;
  recipe.start = pulseSpectrum(40, width, 6.0f + 14.0f * brightness);
  recipe.steady = pulseSpectrum(40, width, 3.0f + 6.0f * brightness);
  recipe.settleSamples = 1200.0f;
  recipe.riseSamples = 60.0f;
  recipe.attackSamples = 6144;
  return harmonic("lead", recipe);
}

// The loop is 64 * 128 = 8192 samples, about half a second at C-5, in which the outer voices gain
// or lose exactly one cycle. With start equal to steady the timbre stays fixed and only the volume
// swells.
Instrument makePad(float brightness, uint32_t seed) {
  HarmonicRecipe recipe;
  recipe.period = 64;
  recipe.loopCycles = 128;
  // Three voices about 13 cents apart beat slowly against each other.
  recipe.voiceCycles = {128, 129, 127};
  recipe.steady = sawSpectrum(16, 1.5f + 3.0f * brightness);
  recipe.start = recipe.steady;
  recipe.riseSamples = 2200.0f;
  recipe.attackSamples = 8192;
  recipe.seed = seed;
  return harmonic("pad", recipe);
}

// The fundamental decays at 4 per second and the tenth harmonic at 31. After 0.3 seconds the
// fundamental is still at about 30%, so the sample needs a fade before it ends.
Instrument makePluck(float brightness, float seconds) {
  const int period = 64;
  const double rate = kMiddleCHz * period;
  const int total = static_cast<int>(seconds * rate);
  std::vector<float> out(total);
  std::vector<float> amps = pulseSpectrum(30, 0.3f, 4.0f + 10.0f * brightness);
  for (int n = 0; n < total; ++n) {
    float t = static_cast<float>(n / rate);
    double sum = 0.0;
    for (size_t k = 0; k < amps.size(); ++k) {
      // Higher harmonics die first, as on a plucked string.
      float decay = std::exp(-t * (4.0f + 3.0f * static_cast<float>(k)));
      sum += amps[k] * decay * std::sin(2.0 * kPi * (k + 1) * n / period);
    }
    out[n] = static_cast<float>(sum) * (1.0f - std::exp(-n / 20.0f));
  }
  fadeOut(out, total / 8);
  Instrument instrument = oneShot("pluck", out, static_cast<int>(std::lround(rate)));
  return instrument;
}

Instrument makeBell(float seconds) {
  // Only sets the sample rate here. The partials are not whole multiples of the fundamental, so
  // they are computed from time in seconds and not from a cycle position.
  const int period = 64;
  const double rate = kMiddleCHz * period;
  const int total = static_cast<int>(seconds * rate);
  // Ratios of a struck bar: the fundamental, then stretched upper partials.
  const float ratios[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.4f};
  const float levels[] = {1.0f, 0.5f, 0.45f, 0.25f, 0.15f};
  const float decays[] = {0.9f, 0.5f, 0.35f, 0.2f, 0.12f};
  std::vector<float> out(total);
  for (int n = 0; n < total; ++n) {
    double t = n / rate;
    double sum = 0.0;
    // The bound must match the length of the three tables above.
    for (int p = 0; p < 5; ++p)
      sum += levels[p] * std::exp(-t / decays[p]) * std::sin(2.0 * kPi * ratios[p] * kMiddleCHz * t);
    out[n] = static_cast<float>(sum) * (1.0f - std::exp(-n / 15.0f));
  }
  fadeOut(out, total / 6);
  return oneShot("bell", out, static_cast<int>(std::lround(rate)));
}

Instrument makeKick(float punch) {
  const int rate = 22050;
  // Multiplying first matters in integer arithmetic: 22050 * 3 / 10 is 6615, while 3 / 10 alone
  // would be 0.
  const int total = rate * 3 / 10;
  std::vector<float> out(total);
  double phase = 0.0;
  for (int n = 0; n < total; ++n) {
    float t = static_cast<float>(n) / rate;
    // The pitch drops towards 46 Hz; with punch 0.7 it starts at 192 Hz. Because it changes, phase
    // is summed step by step, as sin(2 * pi * freq * t) would bend the pitch wrongly.
    float freq = 46.0f + (90.0f + 80.0f * punch) * std::exp(-t / 0.035f);
    phase += 2.0 * kPi * freq / rate;
    float body = static_cast<float>(std::sin(phase)) * std::exp(-t / 0.12f);
    float click = std::exp(-t / 0.002f) * 0.5f * punch;
    out[n] = std::tanh(1.6f * (body + click));
  }
  fadeOut(out, total / 5);
  return oneShot("kick", out, rate);
}

Instrument makeSnare(uint32_t seed, float body) {
  const int rate = 22050;
  const int total = rate / 4;
  std::vector<float> out(total);
  Noise noise(seed);
  // The filters carry state from sample to sample, so they must live outside the loop.
  LowPass soften;
  HighPass thin;
  for (int n = 0; n < total; ++n) {
    float t = static_cast<float>(n) / rate;
    float tone = std::sin(2.0f * static_cast<float>(kPi) * 185.0f * t) * std::exp(-t / 0.05f);
    float hiss = thin.process(soften.process(noise.next(), 7000.0f, rate), 600.0f, rate);
    out[n] = body * tone + hiss * std::exp(-t / 0.07f);
  }
  fadeOut(out, total / 5);
  return oneShot("snare", out, rate);
}

Instrument makeHat(uint32_t seed, float seconds) {
  const int rate = 44100;
  const int total = static_cast<int>(seconds * rate);
  std::vector<float> out(total);
  Noise noise(seed);
  // Two filters in series cut the lows more steeply; each needs its own state.
  HighPass first, second;
  for (int n = 0; n < total; ++n) {
    float t = static_cast<float>(n) / rate;
    float hiss = second.process(first.process(noise.next(), 6000.0f, rate), 6000.0f, rate);
    // Decay scales with length, so a hat of any duration is down to about 3.6% at its end.
    out[n] = hiss * std::exp(-t / (seconds * 0.3f));
  }
  fadeOut(out, total / 4);
  return oneShot(seconds < 0.1f ? "hat" : "open hat", out, rate);
}

}  // namespace assetgen
