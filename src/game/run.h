// The game's entry: start-up, the levels and their frame loop, and what a run
// hands back to its caller.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace bf {

struct RunOptions {
  std::optional<int64_t> seed;  // replaces the clock as the start-up seed
  int maxFrames = -1;           // stop after this many frames (0: right after the first level started)
  std::function<void()> frameStart;  // called before every frame (the built-in player thinks here)
  std::function<void()> frameEnd;    // called after every frame, before a level change
  // Called after frameEnd (journals, replay checks, the desktop pointer);
  // false ends the run there, as the frame limit would.
  std::function<bool()> afterFrame;
  // Called once when a run that got past its start-up ends, with the frames
  // it ran (state dumps); false turns the exit code into 1.
  std::function<bool(int frames)> runEnd;
  // When set, a game played again starts as a game of its own (startGameAfresh):
  // this is called first, before the new game asks anything, to number the
  // picture and sound handles from 1 again and to begin the new game's journal.
  std::function<void()> beforeFreshGame;
};

// Runs the game until the player leaves (or maxFrames is reached). Returns the
// process exit code: 0 normally, 1 when start-up failed (a message has been printed).
// A finished game starts again when the installed player hooks ask for it.
int runGame(const RunOptions& options);

}  // namespace bf
