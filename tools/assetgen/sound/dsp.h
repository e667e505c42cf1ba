// Small building blocks for synthesising sounds and instrument samples:
// a seeded noise source, one-pole filters and level helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

constexpr double kPi = 3.14159265358979323846;

// Deterministic noise (xorshift32): the same seed gives the same sounds.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  // Uniform in [-1, 1).
  float next();
  // Uniform in [lo, hi).
  float range(float lo, float hi);

 private:
  uint32_t state_;
};

// One-pole low-pass; cutoff may change from sample to sample.
class LowPass {
 public:
  float process(float in, float cutoffHz, float rate);

 private:
  float state_ = 0.0f;
};

// One-pole high-pass (input minus its low-passed self).
class HighPass {
 public:
  float process(float in, float cutoffHz, float rate);

 private:
  LowPass low_;
};

// Scales samples so the largest magnitude is peak (e.g. 0.68 for about -3.3 dBFS).
void normalize(std::vector<float>& samples, float peak);
// Linear fade over the last `count` samples, so the sound ends on silence.
void fadeOut(std::vector<float>& samples, size_t count);

}  // namespace assetgen
