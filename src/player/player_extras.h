// What we add around the game's rules for the player's comfort: the high-score
// entry and table on the game-over screen, play again, the seed on the pause
// and game-over screens, the sound and screen keys with their short notes, and
// the help panel. None of it changes how a game plays. The frame reaches it
// through the hooks it calls; the program installs one PlayerExtras a run.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/player_hooks.h"
#include "player/ghost_race.h"
#include "player/high_scores.h"
#include "player/settings.h"

namespace bf {

class PlayerExtras final : public PlayerHooks {
 public:
  // Where games are entered in the high-score table; "" for games that are
  // never entered (the built-in player's, replays, headless runs).
  std::string scoresPath;
  std::string defaultName;   // offered for a new entry
  Settings settings;
  std::string settingsPath;  // "" keeps the settings for this run only
  // Comfort options turned on for this run only (--comfort), over the settings; never saved.
  ComfortOptions comfortAlso;
  bool screenSwitches = false;  // F11 switches this program's screen (not in replays and watches)
  bool showHints = false;    // a person's game: what to do first is shown until done
  std::string dailyDate;     // the daily game's date (YYYY-MM-DD), "" for other games
  std::string boardDate;     // a world board's game of the day: its date, "" for other games
  bool firstOfDay = false;   // this game is the player's first daily game of its day
  int assist = 100;          // the game's pace in percent; below 100 the HUD says "Assist N %"

  // What the program lends for keeping and watching games (each may be empty).
  // What writes the run's journal so far, ending with the last whole frame
  // (empty when none is kept). Nothing is copied until it writes.
  std::function<FileContent()> gameJournal;
  // Called when a game starts; returns the journal's frames before it.
  std::function<int()> onNewGame;
  // Plays a kept game of the table at `tablePath`; returns when the viewer is
  // done: "" or, when the game could not be watched, why.
  std::function<std::string(const ScoreEntry& entry, const std::string& tablePath)> watchEntry;
  // The player's menu, shown by the program outside the game's journaled
  // input (its keys, clicks and typing are not the game's): Escape in play,
  // and the game-over screen after the name. Returns a kMenuChoice*; a next
  // game is described in nextGame. Empty in replays and watches, whose
  // choices come from the journal, and in runs without a person.
  enum class MenuPlace { InPlay, GameOver };
  std::function<int(MenuPlace)> openMenu;
  // The game a menu chose to play next; Same plays again as the game before
  // (the daily game again, else a game of a new seed).
  struct NextGame {
    enum class Kind { Same, Plain, Daily, Seed, Race, Board } kind = Kind::Same;
    int64_t seed = 0;  // for Kind::Seed and Kind::Race
    // For Kind::Race: the kept game raced, its journal and the frame its game starts after.
    std::string raceJournal;
    int raceFrom = 0;
    std::string raceLabel;
  };
  NextGame nextGame;
  bool nextChosen = false;   // the menu in play chose a next game; the name comes first
  bool menuGame = false;     // this game has the menu (journaled as the game starts)
  // The ghost raced in this game, if any: drawn under the game, never asked
  // anything of the game's services.
  std::shared_ptr<GhostRace> race;
  int gameStart = 0;         // the journal's frames before this game began
  std::string keptJournal;   // where this game's journal was kept, "" when it was not

  // The hint before a game's first serve, fading out once the ball is away.
  bool served = false;
  int servedAtMs = 0;

  // The game-over screen.
  enum class Stage { NotShown, Naming, Table };
  Stage stage = Stage::NotShown;
  int gameOverStartMs = 0;
  std::string name;          // as typed so far
  ScoreTable table;
  int markedPlace = -1;      // the new entry's row, -1 when none
  bool tableKeys = false;    // the table takes Up, Down, W and clicks on rows
  int pickedRow = -1;        // the row Up/Down or the pointer picked, -1 when none
  std::string watchProblem;  // why the row last asked for could not be watched, "" when none
  std::vector<ScoreEntry> unsavedScores;  // games not saved yet; the next save tries again
  bool wantsPlayAgain = false;  // set on the game-over screen; the run starts a new game
  bool leaving = false;         // the screen came from Escape: Enter leaves after the name

  // The help panel and the short notes.
  bool helpShown = false;
  int helpPage = 0;             // 0 the controls, 1 the capsules
  bool pausedForHelp = false;
  std::string note;
  int noteStartMs = 0;

  // The hooks the frame calls.
  void newGame() override;
  // The note and the table's pointer of the game before go: a note still
  // held reads the clock every frame, which a replay of the new game alone would not.
  void startsAfresh() override;
  // The sound and screen keys (M, S, -, +, F11, Alt+Enter) and F1's help panel.
  void keysStep() override;
  // The serve hint, then the latest note ("Music off", "Volume 70 %"), which
  // fades out within a second, each on a plate that fades with it.
  void drawNote() override;
  // Escape opens the player's menu (a pause); without one, or when the menu
  // leaves, a score that makes the table ends the game so the name can be
  // entered, and a second Escape (or Enter after the name) leaves.
  EscapeOutcome escapeInPlay() override;
  // A click on the paused screen opens the menu too (a player with the mouse alone).
  bool menuAsked() override;
  // The same for a closed window or a stop signal: a second close leaves with
  // the name as typed; a stop signal leaves in the next frame.
  bool closeEndsGame() override;
  // The name entry, the table, and the click or Enter that plays again
  // (ignored for the first second).
  void gameOverStep() override;
  void drawGameOver() override;
  // "Seed N" in the bottom-left corner, with the drawing state as it is
  // (and "Daily <date>" in the bottom-right one for the daily game), each on
  // its plate.
  void drawPause() override;
  // "Daily <date>" under the level and force in the daily game, and "Assist
  // N %" in an assisted game (under the daily label when there is one), each on its plate.
  void drawHudCorner() override;
  // The raced ghost's paddle and balls, under the live ones.
  void drawUnderPlay() override;
  // While a name is typed, the letter keys belong to it.
  bool keysTaken() const override { return stage == Stage::Naming; }
  bool playAgain() const override { return wantsPlayAgain; }

  // Applies the sound settings to the audio service, the mouse and paddle
  // options to the input service and the comfort options to the drawing.
  void applyPlayerSettings() const;

 private:
  void showNote(const std::string& text);
  void drawNoteText();
  // The latest note on the paused picture, shown at once.
  void showHeldNote();
  void drawServeHint();
  // Draws and shows the help page in view; `turned` when it replaces the other page.
  void showHelpPage(bool turned);
  // Whether the game's score makes the table of the player's file; journaled
  // as the fact `question`, so a replay answers as the recorded game did.
  bool scoreWanted(int question);
  void saveSettingsNow();
  void confirmName();
  // The game-over screen's keys, clicks and name entry, once a frame.
  void screenStep();
  // Saves the entry confirmed. While another game holds the table's lock it
  // tries once a frame, never waiting, for three seconds of real time (not the
  // game's clock, which a journal answers: a held lock changes no game), then
  // gives one line and keeps the entry for the next save. `lastTry`: the
  // screen is being left, so this try waits what is left of the three seconds.
  void trySave(bool lastTry);
  // The table's own keys: Up/Down or the pointer pick a row, W or a click on a
  // row watches its game. True when it took the click.
  bool tableKeysStep(bool click, bool clicksCount);
  // Asks the program whether the table takes keys (journaled like input).
  void enterTable();
  // The table stage begins: the program's menu when there is one, else the
  // table's own keys. True when the menu ended the screen.
  bool gameOverMenu();
  // Escape's way out of a game, without the menu.
  EscapeOutcome leaveOrTable();
  void drawDailyLabel(float y);
  void drawAssistLabel(float y);
  int notesShown_ = 0;                 // notes shown so far (a key's note tells keysStep it came)
  int pointerX_ = -1, pointerY_ = -1;  // where the pointer was in the last table frame
  bool savePending_ = false;           // the entry confirmed waits for the table's lock
  ScoreEntry pendingEntry_;
  std::chrono::steady_clock::time_point saveSince_;
};

// "Seed N" of the game in play, in the bottom-left corner, on its plate.
void drawSeedLine();

// Text drawn with the fixed font: centred on the 640-pixel screen at height y
// (moved right by dx).
void drawCentred(const std::string& text, float y, float dx = 0.0f);

}  // namespace bf
