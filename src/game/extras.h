// What we add around the game's rules for the player's comfort: the high-score
// entry and table on the game-over screen, play again, the seed on the pause
// and game-over screens, the sound and screen keys with their short notes, and
// the help panel. None of it changes how a game plays.
#pragma once

#include <cstdint>
#include <string>

#include "game/high_scores.h"
#include "game/settings.h"

namespace bf {

struct PlayerExtras {
  // Where games are entered in the high-score table; "" for games that are
  // never entered (the built-in player's, replays, headless runs).
  std::string scoresPath;
  std::string defaultName;   // offered for a new entry
  int64_t seed = 0;          // this game's seed, shown so a game can be shared
  Settings settings;
  std::string settingsPath;  // "" keeps the settings for this run only

  // The game-over screen.
  enum class Stage { NotShown, Naming, Table };
  Stage stage = Stage::NotShown;
  int gameOverStartMs = 0;
  std::string name;          // as typed so far
  ScoreTable table;
  int markedPlace = -1;      // the new entry's row, -1 when none
  std::vector<ScoreEntry> unsavedScores;  // games not saved yet; the next save tries again
  bool playAgain = false;    // set on the game-over screen; runGame starts a new game

  // The help panel and the short notes.
  bool helpShown = false;
  bool pausedForHelp = false;
  std::string note;
  int noteStartMs = 0;
};

// The sound and screen keys (M, S, -, +, F11, Alt+Enter) and F1's help panel;
// once a frame, after the G key.
void checkPlayerKeys();

// The latest note ("Music off", "Volume 70 %"), fading out within a second;
// in playing frames, before the frame is shown.
void drawPlayerNote();

// The game-over screen's part before it is drawn: the name entry, the table,
// and the click or Enter that plays again (ignored for the first second).
void updateGameOverScreen();
// Its part of the drawing, under "Game Over " and "Press ESC To End ".
void drawGameOverExtras();

// "Seed N" in the bottom-left corner, with the drawing state as it is.
void drawSeedLine();

// True while the player types a name: the letter keys then belong to the name.
bool namingInProgress();

// Applies the sound settings to the audio service.
void applySoundSettings();

}  // namespace bf
