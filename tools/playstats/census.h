// Watches a game frame by frame from outside: which capsules were caught,
// lives lost, levels cleared, how long the entity lists grew, and every
// game-wide variable that left its range. Used by the long-game tests and by
// the playstats tool.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace bf {

class Capsule;

class Census {
 public:
  // Call before every frame and after every frame (before a level change).
  void beforeFrame();
  void afterFrame();

  std::map<int, int> catches;  // by capsule kind as caught (15 for random)
  int livesLost = 0;
  int levelsCleared = 0;
  int highestLevel = 0;
  // Game time (the frames' deltas, paused and game-over frames left out) of
  // the longest level so far, and which level it was.
  double longestLevelSeconds = 0.0;
  int longestLevel = 0;
  size_t mostBalls = 0, mostCapsules = 0, mostParticles = 0, mostTrails = 0;
  std::vector<std::string> violations;  // the first few variables seen out of range

 private:
  void check(bool ok, const std::string& what);
  struct Falling {
    std::shared_ptr<Capsule> capsule;
    float yBefore;
  };
  std::vector<Falling> falling_;
  int livesBefore_ = 0;
  int scoreBefore_ = 0;
  int timedLevel_ = 0;
  double levelSeconds_ = 0.0;
  long frame_ = 0;
};

// Name of a capsule kind as its picture is named.
std::string capsuleName(int kind);

}  // namespace bf
