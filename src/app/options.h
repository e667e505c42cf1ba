// The command line of brickfall.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/player_options.h"

namespace bf {

struct CommandLine {
  bool windowed = false;
  bool fullScreen = false;  // overrides a saved choice of the window
  bool scores = false;      // print the high-score table and leave
  bool headless = false;
  bool autoplay = false;
  uint64_t autoplaySeed = 0;  // the built-in player's own hand (0: its usual one)
  bool testScene = false;
  bool help = false;
  bool version = false;
  bool timings = false;
  std::optional<int64_t> seed;
  int frames = -1;
  std::string screenshot;
  std::string dumpState;
  std::string dataDir;
  std::string record;  // journal to write
  std::string replay;  // journal to play back
  bool demo = false;
  bool highScores = false; // open on the menu's high-score tables
  bool daily = false;      // the daily game (or, with --scores and --watch, its table)
  std::string dailyDate;   // with --daily: the day (YYYY-MM-DD), "" for today (UTC)
  int watch = 0;           // the table row to watch (1..10), 0 for none
  std::string verify;      // journal to verify headless
  bool verifyJson = false; // --verify-json: the verdict as one line of JSON
  // The game to race: a row of the daily table (raceRow 1..10) or a journal file.
  int raceRow = 0;
  std::string raceFile;
  // Internal: replays a journal headless and writes its ghost track (its
  // paddle, balls and score at each moment) to standard output.
  std::string ghostTrack;
  int ghostFrom = 0;  // the frame the track's game starts after
  int assist = 0;          // the game's pace for this run (100, 90, 80, 70 or 60), 0: the settings'
  bool assisted = false;   // with --scores and --watch: the table of assisted games
  ComfortOptions comfort;  // comfort options turned on for this run, over the settings
  // A world board's address (kept in the settings for the next runs), or
  // "off" to forget it; "" when not given.
  std::string board;
};

// Parses argv. On a bad option or value returns false and sets `error` to one
// line naming it.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The --help text.
const char* usageText();

}  // namespace bf
