// Racing a ghost: a kept game of a fair kind replayed beside the player's own
// game of the same seed. Its track (where its paddle and balls were and what
// it had scored at each moment of its game time) is computed ahead in a
// process of its own, read line by line as it comes, and drawn faint under
// the live game; the HUD shows the score gap at the same moment of game time,
// each cleared level its times beside the ghost's, and the game-over screen
// both games side by side. Nothing of it is asked of the game's services, so
// the live game, its state and its journal are the same with it or without.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/game_state.h"

namespace bf {

class ChildLines;

// Game time as a race counts it: the game clock's steps over the frames that
// played (not paused, lives left), from the game's first frame. Both the
// ghost's track and the live game are timed by it, so the two agree.
class RaceClock {
 public:
  // After each frame of the game.
  void frameEnded(const GameState& g);
  int32_t ms() const { return ms_; }

 private:
  bool started_ = false;
  int32_t lastReading_ = 0;
  int32_t ms_ = 0;
};

// One moment of a ghost's game, as a track line holds it.
struct GhostSample {
  int32_t ms = 0;
  int32_t score = 0;
  int16_t paddleX = 320;
  int16_t level = 1;
  int16_t lives = 3;
  uint16_t paddleScale100 = 130;  // the paddle's width, 100ths of the usual
  uint32_t firstBall = 0;         // its balls in GhostTrack::balls
  uint16_t ballCount = 0;
};

// The most balls a track line may hold, and the longest line.
constexpr size_t kGhostMaxBalls = 256;
constexpr size_t kGhostMaxLine = 16 + 24 * kGhostMaxBalls;

// The lines of a track, as the process that computes it writes them:
//   ghost SEED FAIR                 first: the game's seed, 1 for a fair game
//   s MS SCORE LEVEL LIVES PADDLEX SCALE100 [X Y]...   a frame's end
//   end verified | end failed       last
std::string ghostHeaderLine(int64_t seed, bool fair);
std::string ghostSampleLine(int32_t ms, const GameState& g);

struct GhostTrack {
  int64_t seed = 0;
  bool fair = false;
  bool headerRead = false;
  std::vector<GhostSample> samples;
  std::vector<std::pair<int16_t, int16_t>> balls;
  // The race time at which each level ended: levelEnds[L-1] for level L.
  std::vector<int32_t> levelEnds;
  bool complete = false;  // the end line came: the track is the whole game
  bool failed = false;    // the replay did not match its journal, or a line was damaged
  std::string problem;

  // Reads one line; false (and failed) for a damaged one.
  bool addLine(std::string_view line);
  // The last moment at or before `ms` (nullptr before the first).
  const GhostSample* at(int32_t ms) const;
  const GhostSample* last() const { return samples.empty() ? nullptr : &samples.back(); }
};

// "+1,250", "-400", "0": a score gap with its sign, thousands grouped.
std::string formatGap(int64_t gap);
// "0:42", "12:05", "1:02:03": a race time (rounded down to the second).
std::string formatRaceTime(int32_t ms);
// "Level 3 · 0:42 · ghost 0:51 · -9 s" (the ghost's time and the difference
// only when the ghost cleared that level; "ghost out" when it never did).
std::string levelClearedLine(int level, int32_t youMs, std::optional<int32_t> ghostMs);

// What the game-over screen compares.
struct RaceSummary {
  int youScore = 0, youLevel = 0;
  int32_t youMs = 0;
  int ghostScore = 0, ghostLevel = 0;
  int32_t ghostMs = 0;
  // The level where the lead last changed hands (0: it never did) and who
  // led from there on (or all along).
  int turnLevel = 0;
  int lead = 0;  // 1 you, -1 the ghost, 0 level all along
};
// "You pulled ahead in level 3", "You fell behind in level 2", "Ahead all
// the way", "Behind all the way", "Level all the way".
std::string raceTurnText(const RaceSummary& summary);

// A table whose kept games can be raced: a daily table (daily/DATE/...).
bool raceableTable(const std::string& tablePath);
// The journal at `path` can hold a fair game: it is a version that journals
// fairness (its first line alone is read). The ghost's track says whether it is one.
bool fairJournal(const std::string& path);
// The date of a daily table's games, "" for another table.
std::string tableDay(const std::string& tablePath);

class GhostRace {
 public:
  // A race against the kept game of `journalPath` (its game starting after
  // `fromFrame` frames of the journal), its track computed by `program`
  // (this game's own binary) in a process of its own; `label` names the ghost.
  GhostRace(std::string journalPath, int fromFrame, std::string label);
  ~GhostRace();
  GhostRace(const GhostRace&) = delete;
  GhostRace& operator=(const GhostRace&) = delete;

  // Starts the process that computes the track; false with a reason.
  bool start(const std::string& program, const std::string& dataDir, std::string& error);
  // Tests: a track given whole.
  void setTrack(GhostTrack track);

  const std::string& journalPath() const { return journalPath_; }
  const std::string& label() const { return label_; }
  const GhostTrack& track() const { return track_; }
  int32_t ms() const { return clock_.ms(); }

  // A new live game begins (the race starts over).
  void gameStarted();
  // After each live frame: the race time, the track read so far, the levels
  // cleared and who leads.
  void frameEnded(const GameState& g);
  // The score gap at this moment of the race (live minus ghost); none while
  // the track has not come that far.
  std::optional<int64_t> gap(const GameState& g) const;

  // Drawing, each leaving the drawing state as it found it.
  void drawGhost(const GameState& g) const;  // under the live paddle and balls
  void drawGap(const GameState& g) const;    // in the HUD
  void drawNotes() const;                    // the level line, the ghost's end
  RaceSummary summary(const GameState& g) const;

 private:
  void readLines();
  std::string journalPath_;
  int fromFrame_ = 0;
  std::string label_;
  std::unique_ptr<ChildLines> child_;
  GhostTrack track_;
  RaceClock clock_;
  int lastLevel_ = 0;
  std::string levelLine_;
  int32_t levelLineMs_ = -1;     // race time the level line appeared
  int32_t ghostEndShownMs_ = -1; // race time the ghost's end was first seen
  int lead_ = 0, turnLevel_ = 0, everLed_ = 0;
  std::vector<std::string> pending_;
};

}  // namespace bf
