// The game's entry: start-up, the levels and their frame loop, and what a run
// hands back to main.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/extras.h"

namespace bf {

struct RunOptions {
  std::optional<int64_t> seed;  // replaces the clock as the start-up seed
  int maxFrames = -1;           // stop after this many frames (0: right after the first level started)
  std::string dumpStatePath;    // write the state as JSON when the run ends
  std::function<void()> frameStart;  // called before every frame (the built-in player thinks here)
  std::function<void()> frameEnd;    // called after every frame, before a level change
  // Called after frameEnd (journals, replay checks, the desktop pointer);
  // false ends the run there, as the frame limit would.
  std::function<bool()> afterFrame;
  // The player's comforts: where scores are kept ("" = never entered), the
  // name offered, and the sound and screen settings with their file.
  PlayerExtras extras;
};

// Runs the game until the player leaves (or maxFrames is reached). Returns the
// process exit code: 0 normally, 1 when start-up failed (a message has been printed).
int runGame(const RunOptions& options);

}  // namespace bf
