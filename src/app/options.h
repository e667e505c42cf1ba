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
  bool daily = false;      // the daily game (or, with --scores and --watch, its table)
  std::string dailyDate;   // with --daily: the day (YYYY-MM-DD), "" for today (UTC)
  int watch = 0;           // the table row to watch (1..10), 0 for none
  std::string verify;      // journal to verify headless
  ComfortOptions comfort;  // comfort options turned on for this run, over the settings
};

// Parses argv. On a bad option or value returns false and sets `error` to one
// line naming it.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error);

// The --help text.
const char* usageText();

}  // namespace bf
