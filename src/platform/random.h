// The game's one random generator: PCG32 (XSH RR) on stream 54.
#pragma once

#include <cstdint>
#include <functional>

namespace bf {

class Pcg32 {
 public:
  void seed(int64_t seed);
  uint32_t next();
  int nextInt(int a, int b);
  float nextReal(float a, float b);
  uint64_t state() const { return state_; }

 private:
  uint64_t state_ = 0;
  uint64_t inc_ = (54u << 1) | 1u;
};

// The generator behind seedRandom, randomInt and randomReal.
Pcg32& gameRandom();

// Tests only: while a source is set, randomInt(a, b) returns source(a, b) and
// the generator is not advanced. An empty source restores the generator.
void setRandomIntSource(std::function<int(int, int)> source);

}  // namespace bf
