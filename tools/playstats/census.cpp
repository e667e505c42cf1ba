/*
 * Measures a game by comparing its state on either side of each frame. beforeFrame() keeps the
 * capsules, lives and score, and afterFrame() sets the new state against them to update catches,
 * losses and records, then tests the ranges. The two have to run in pairs: afterFrame() empties
 * the capsule snapshot, so without a new one no catch is counted.
 */
#include "census.h"

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "state/game_state.h"

namespace bf {
namespace {

template <class T>
size_t countOf(const ObjectList<T>& list) {
  size_t n = 0;
  for (auto entries = list.enumerator(); entries.hasNext(); entries.nextObject()) ++n;
  return n;
}

}  // namespace

std::string capsuleName(int kind) {
  static const char* const names[] = {"",         "green_ball", "exp_ball",   "invisible", "slow_ball",
                                      "fast_ball", "extra_life", "fall_down", "magnet",    "grow_pad",
                                      "shrink_pad", "rotating",  "multi_ball", "death",    "score_up",
                                      "random",    "8ball",      "mblur"};
  // Entry 0 only fills the place of the unused index, so kind 0 comes out as "kind 0".
  if (kind >= 1 && kind <= 17) return names[kind];
  if (kind == kCapsuleWarpLevel) return "warp_level";
  return "kind " + std::to_string(kind);
}

void Census::beforeFrame() {
  const GameState& g = game();
  falling_.clear();
  for (auto entries = g.capsuleList.enumerator(); entries.hasNext();) {
    auto object = entries.nextObject();
    // The shared pointer keeps the capsule alive after the game's list drops it, so afterFrame()
    // can still read its kind.
    if (object) falling_.push_back({std::static_pointer_cast<Capsule>(object), static_cast<Capsule&>(*object).y});
  }
  livesBefore_ = g.lives;
  scoreBefore_ = g.score;
}

void Census::afterFrame() {
  const GameState& g = game();
  ++frame_;
  const bool lifeLost = g.lives < livesBefore_;
  if (lifeLost) livesLost += livesBefore_ - g.lives;
  if (g.levelCleared == 1) ++levelsCleared;
  if (g.level > highestLevel) highestLevel = g.level;
  if (g.level != timedLevel_) {
    timedLevel_ = g.level;
    levelSeconds_ = 0.0;
  }
  if (g.paused == 0 && g.lives > 0) levelSeconds_ += double(g.frameDelta);
  // Updated while the level still runs, so an unfinished level counts too; a tie keeps the earlier
  // level.
  if (levelSeconds_ > longestLevelSeconds) {
    longestLevelSeconds = levelSeconds_;
    longestLevel = g.level;
  }

  // A capsule that left its list without a lost life (which empties the list)
  // and that did not start the frame below the screen was caught.
  for (const Falling& f : falling_) {
    if (f.capsule->link && f.capsule->link->inList) continue;
    // A start at exactly 480 still counts as a catch, while 480.5 was already below the screen.
    if (lifeLost || f.yBefore > 480.0f) continue;
    catches[f.capsule->kind] += 1;
  }

  check(g.lives >= 0 && g.lives <= 99, "lives");
  check(g.paddleScale >= 0.7f - 1e-5f && g.paddleScale <= 1.9f + 1e-5f, "paddleScale");
  check(g.speedSteps >= -2 && g.speedSteps <= 3, "speedSteps");
  check(g.force >= 0.0f && g.force <= 9.0f, "force");
  check(g.sceneAlpha >= 0.1f - 1e-6f && g.sceneAlpha <= 1.0f, "sceneAlpha");
  check(g.score % 50 == 0, "score (a multiple of 50)");
  check(g.score >= scoreBefore_, "score (never falls)");
  const size_t balls = countOf(g.ballList);
  check(g.paused == 1 || size_t(g.ballCount) == balls, "ballCount (balls in the list)");
  mostBalls = std::max(mostBalls, balls);
  mostCapsules = std::max(mostCapsules, countOf(g.capsuleList));
  mostParticles = std::max(mostParticles, countOf(g.particleList));
  mostTrails = std::max(mostTrails, countOf(g.trailList));
  falling_.clear();
}

void Census::check(bool ok, const std::string& what) {
  // A variable that stays out of range adds an entry every frame, so the cap keeps the list short;
  // all ten may name the same one.
  if (ok || violations.size() >= 10) return;
  violations.push_back("frame " + std::to_string(frame_) + ": " + what);
}

}  // namespace bf
