// The game's one random generator: PCG32 (XSH RR) on stream 54.
#pragma once

#include <cstdint>
#include <functional>

namespace bf {

class Pcg32 {
 public:
  void seed(int64_t seed);
  // The same on another stream: a generator of its own, whatever the seed.
  void seed(int64_t seed, uint32_t stream);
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

// Level draws. In a fair game every draw made while a level starts comes from a
// generator seeded by the game's seed and the level number alone, so level N
// is the same for every player of that seed whatever happened before it; the
// draws of play stay on the game's generator. While a LevelDraws lives (the
// level start), randomInt and randomReal draw from that level's generator;
// for a game that is not fair it changes nothing.
class LevelDraws {
 public:
  LevelDraws(bool fair, int64_t gameSeed, int level);
  ~LevelDraws();
  LevelDraws(const LevelDraws&) = delete;
  LevelDraws& operator=(const LevelDraws&) = delete;

 private:
  bool active_;
};

// The seed of a fair game's level generator for `level`.
uint64_t levelSeed(int64_t gameSeed, int level);

// Tests only: while a source is set, randomInt(a, b) returns source(a, b) and
// the generator is not advanced. An empty source restores the generator.
void setRandomIntSource(std::function<int(int, int)> source);

}  // namespace bf
