/*
 * Draws whole and real random numbers for the game from two generators with separate state. The
 * free functions pick their generator on every call, so a living fair LevelDraws diverts them
 * without callers knowing. That diversion is shared by the whole program, and it leaves the game
 * generator's state where it was. An installed source comes before both generators, but only for
 * whole numbers.
 */
#include "platform/random.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/platform.h"

namespace bf {

namespace {
constexpr uint64_t kMultiplier = 6364136223846793005ULL;
}

void Pcg32::seed(int64_t seed) { this->seed(seed, 54u); }

void Pcg32::seed(int64_t seed, uint32_t stream) {
  state_ = 0;
  // The increment must be odd for the state to run through its full period, hence the set low bit.
  inc_ = (uint64_t(stream) << 1) | 1u;
  next();
  state_ += static_cast<uint64_t>(seed);
  next();
}

uint32_t Pcg32::next() {
  const uint64_t old = state_;
  state_ = old * kMultiplier + inc_;
  const auto xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const auto rot = static_cast<uint32_t>(old >> 59u);
  // Rotates right. The mask turns the left shift for rot 0 into 0 instead of an undefined shift by
  // 32.
  return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

int Pcg32::nextInt(int a, int b) {
  const int64_t lo = std::min(a, b);
  const int64_t hi = std::max(a, b);
  const uint64_t n = static_cast<uint64_t>(hi - lo + 1);  // 1 .. 2^32
  // The full int range has 2^32 values, so one raw draw is already the offset.
  if (n > 0xFFFFFFFFull) return static_cast<int>(lo + next());
  // Rejection keeps every value equally likely.
  const uint64_t threshold = ((1ull << 32) - n) % n;
  uint32_t r;
  // The threshold is 2^32 mod n: for n = 6 it is 4, so draws 0 to 3 are repeated. One call may
  // therefore advance the state several times, and equal ends still use one draw.
  do {
    r = next();
  } while (r < threshold);
  return static_cast<int>(lo + static_cast<int64_t>(r % n));
}

float Pcg32::nextReal(float a, float b) {
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double unit = static_cast<double>(next() >> 8) / 16777216.0;
  // Between 1 and 2 the largest unit gives 2 - 2^-24, which rounds to 2.0 as a float.
  auto result = static_cast<float>(lo + (hi - lo) * unit);
  const auto hiF = static_cast<float>(hi);
  // Rounding to a 32-bit real must not reach the excluded upper end.
  if (result >= hiF && hi > lo) result = std::nextafter(hiF, -std::numeric_limits<float>::infinity());
  return result;
}

namespace {
std::function<int(int, int)>& randomIntSource() {
  static std::function<int(int, int)> source;
  return source;
}
}  // namespace

void setRandomIntSource(std::function<int(int, int)> source) {
  randomIntSource() = std::move(source);
}

Pcg32& gameRandom() {
  static Pcg32 generator;
  return generator;
}

namespace {

// The stream of the level generators: apart from the game's (54).
constexpr uint32_t kLevelStream = 55;

// splitmix64's finaliser: every bit of the input reaches every bit of the output.
uint64_t mix64(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

struct LevelGenerator {
  Pcg32 generator;
  bool active = false;
};

LevelGenerator& levelGenerator() {
  static LevelGenerator level;
  return level;
}

// The generator the draws come from now.
Pcg32& drawing() {
  LevelGenerator& level = levelGenerator();
  return level.active ? level.generator : gameRandom();
}

}  // namespace

uint64_t levelSeed(int64_t gameSeed, int level) {
  // The mixing is one-to-one, so two levels of one game never share a seed.
  return mix64(mix64(static_cast<uint64_t>(gameSeed) + 0x9e3779b97f4a7c15ULL) ^ static_cast<uint32_t>(level));
}

LevelDraws::LevelDraws(bool fair, int64_t gameSeed, int level) : active_(fair) {
  if (!active_) return;
  LevelGenerator& levels = levelGenerator();
  levels.generator.seed(static_cast<int64_t>(levelSeed(gameSeed, level)), kLevelStream);
  levels.active = true;
}

LevelDraws::~LevelDraws() {
  if (active_) levelGenerator().active = false;
}

void seedRandom(int64_t seed) { gameRandom().seed(seed); }
int randomInt(int a, int b) {
  if (randomIntSource()) return randomIntSource()(a, b);
  return drawing().nextInt(a, b);
}
float randomReal(float a, float b) { return drawing().nextReal(a, b); }

}  // namespace bf
