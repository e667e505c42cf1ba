// Start-up and the level start: the screen, audio, grids, lists, stopwatches
// and assets once per run, then beginLevel before every level.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace bf {

// Opens the screen and the audio, creates the containers and loads every
// picture and sample; `seed` replaces the clock as the random seed. Returns 0,
// or the exit code 1 after printing one line naming what failed. With
// `screenOpen` the screen and the audio are already there and stay as they are.
int startUp(std::optional<int64_t> seed, bool screenOpen = false);

// Starts a level: music, serve ball, tint, brick looks, level number, layout,
// viewport, pointer and frame clock. False (after printing one line naming the
// picture) when a brick look could not be loaded.
bool beginLevel();

// Play again: a fresh game from level 1 with three lives and a new seed,
// keeping the loaded pictures and samples; the player hooks hear of it.
bool startNewGame();

// Play again as a game of its own: everything a start-up does but open the
// screen and the audio, so the game runs exactly as in a program that starts
// with it, provided the program has numbered its picture and sound handles
// from 1 again just before. A new seed; the player hooks hear of it.
bool startGameAfresh();

// Prints "brickfall: cannot load picture PATH" to stderr.
void reportMissingPicture(const std::string& path);

}  // namespace bf
