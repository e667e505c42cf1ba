// The game-over screen's extras: the final score, the name entry when the
// score makes the table, the table with the new entry marked, play again or
// leave, and the seed line; and Escape's way to it in the middle of a game.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/frame_steps.h"
#include "platform/platform.h"
#include "player/kept_games.h"
#include "player/name_text.h"
#include "player/plate.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kClickGraceMs = 1000;  // clicks on the game-over screen wait this long
constexpr float kTableX = 184.0f;
constexpr float kTableY = 282.0f;
constexpr float kRowHeight = 16.0f;
constexpr float kRowWidth = 8.0f * 44;  // the widest row, marks included
constexpr size_t kLineCharacters = 78;   // a line of text across the screen

// A path as a line on the screen after `label`: the home folder as ~, and the
// middle of the folders elided when it is still too long (the file name stays).
std::string shownPath(const std::string& label, std::string path) {
  const char* home = std::getenv("HOME");
  const std::string prefix = home ? std::string(home) + "/" : "";
  if (!prefix.empty() && prefix.size() > 1 && path.rfind(prefix, 0) == 0) path = "~/" + path.substr(prefix.size());
  return label + elidedPath(forDisplay(path), kLineCharacters - label.size());
}

// Outside text as one line across the screen: shown with the font's
// characters, cut with "..." when too long.
std::string shortLine(const std::string& text) {
  std::string shown = forDisplay(text);
  if (shown.size() > kLineCharacters) shown = shown.substr(0, kLineCharacters - 3) + "...";
  return shown;
}

// Reads the keys that only mean something elsewhere, so that presses made
// meanwhile do not act later.
void discardNamingKeys() {
  keyHit(kKeyEnter);
  keyHit(kKeyBackspace);
  while (typedCharacter() != 0) {
  }
}

}  // namespace

void drawCentred(const std::string& text, float y, float dx) {
  drawText(text, float(320 - 4 * int(characterCount(text))) + dx, y);
}

void drawSeedLine() { drawTextOnPlate("Seed " + std::to_string(game().seed), 4.0f, 464.0f); }

void PlayerExtras::drawDailyLabel(float y) {
  if (dailyDate.empty() && boardDate.empty()) return;
  const std::string label = dailyDate.empty() ? "Board " + boardDate : "Daily " + dailyDate;
  drawTextOnPlate(label, float(636 - 8 * int(label.size())), y);
}

void PlayerExtras::drawPause() {
  // The way to the menu for a player with the mouse alone.
  if (menuGame && !helpShown) drawCentredOnPlate("Escape or a click: the menu", 304.0f);
  drawSeedLine();
  drawDailyLabel(464.0f);
}

void PlayerExtras::drawAssistLabel(float y) {
  if (assist == 100) return;
  const std::string label = "Assist " + std::to_string(assist) + " %";
  drawTextOnPlate(label, float(636 - 8 * int(label.size())), y);
}

// Below the force text, with its plate clear of it; the assist below the
// daily label, one plate's height and a gap lower.
void PlayerExtras::drawHudCorner() {
  drawDailyLabel(32.0f);
  drawAssistLabel(dailyDate.empty() && boardDate.empty() ? 32.0f : 54.0f);
  // The gap to the ghost under the lives, on the left.
  if (race) race->drawGap(game());
}

void PlayerExtras::drawUnderPlay() {
  if (race) race->drawGhost(game());
}

void PlayerExtras::enterTable() {
  // Journaled: a replay's table takes the keys exactly when the recorded one did.
  tableKeys = outsideFact(kFactTableKeys, watchEntry ? 1 : 0) != 0;
  pickedRow = markedPlace;
}

bool PlayerExtras::tableKeysStep(bool click, bool clicksCount) {
  const auto& rows = table.entries();
  const int up = keyHit(kKeyUp);
  const int down = keyHit(kKeyDown);
  const bool watchKey = keyHit(kKeyW) != 0;
  const int x = mouseX();
  const int y = mouseY();
  int under = -1;
  if (float(x) >= kTableX - 16.0f && float(x) < kTableX + kRowWidth && float(y) >= kTableY &&
      float(y) < kTableY + kRowHeight * float(rows.size()))
    under = int((float(y) - kTableY) / kRowHeight);
  // The pointer picks the row it moves onto; the keys pick from there.
  if (under >= 0 && (x != pointerX_ || y != pointerY_)) pickedRow = under;
  pointerX_ = x;
  pointerY_ = y;
  if (rows.empty()) return false;
  const int last = int(rows.size()) - 1;
  if (up > 0) pickedRow = pickedRow < 0 ? last : std::max(0, pickedRow - up);
  if (down > 0) pickedRow = pickedRow < 0 ? 0 : std::min(last, pickedRow + down);
  int watch = watchKey ? pickedRow : -1;
  const bool clickOnRow = click && clicksCount && under >= 0;
  if (clickOnRow) watch = pickedRow = under;
  if (watch < 0 || !watchEntry) return clickOnRow;
  ScoreEntry& row = table.entries()[size_t(watch)];
  const std::string rowName = "Row " + std::to_string(watch + 1);
  if (row.watchable) {
    const ScoreEntry entry = row;
    const std::string problem = watchEntry(entry, scoresPath);
    // A game that could not be watched is not offered again; the screen says why.
    if (!problem.empty()) {
      row.watchable = false;
      row.watchProblem = problem;
      watchProblem = rowName + " cannot be watched: " + problem;
    } else {
      watchProblem.clear();
    }
  } else {
    watchProblem = rowName + (row.game.empty() && row.watchProblem.empty()
                                  ? " has no game kept to watch"
                                  : " cannot be watched: " + row.watchProblem);
  }
  return clickOnRow;
}

void PlayerExtras::confirmName() {
  const GameState& g = game();
  ScoreEntry entry;
  entry.name = cleanScoreName(name).empty() ? defaultName : name;
  entry.score = g.score;
  entry.level = g.level;
  entry.seed = g.seed;
  entry.date = dailyDate;
  entry.gameStart = gameStart;
  entry.firstOfDay = firstOfDay;
  if (scoresPath.empty()) {
    // A replay shows the entry but keeps nothing.
    markedPlace = table.insert(entry);
  } else {
    savePending_ = true;
    pendingEntry_ = entry;
    saveSince_ = std::chrono::steady_clock::now();
    trySave(g.exitFrameLoop == 1);
  }
  stage = Stage::Table;
  setTextInput(false);
  // Leaving (a second Escape, a closed window): no menu, the game ends now.
  if (g.exitFrameLoop == 1 || !gameOverMenu()) enterTable();
}

void PlayerExtras::trySave(bool lastTry) {
  const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - saveSince_);
  const int left = std::max(0, kScoreLockWaitMs - int(std::min<int64_t>(waited.count(), kScoreLockWaitMs)));
  const bool last = lastTry || left == 0;
  // Tried on a copy: a try that finds the lock held keeps nothing of it.
  std::vector<ScoreEntry> unsaved = unsavedScores;
  // The game's journal goes with its row, so the game can be watched.
  const ScoreFileResult result = addScore(scoresPath, pendingEntry_, &unsaved,
                                          gameJournal ? gameJournal() : FileContent{}, last ? left : 0);
  const int shownPlace = markedPlace;
  table = result.table;
  markedPlace = result.place;
  if (pickedRow == shownPlace) pickedRow = markedPlace;
  if (result.lockBusy && !last) return;
  savePending_ = false;
  unsavedScores = std::move(unsaved);
  if (!result.warning.empty()) std::fprintf(stderr, "%s\n", result.warning.c_str());
  if (markedPlace >= 0 && table.entries()[size_t(markedPlace)].watchable)
    keptJournal = keptGamePath(scoresPath, table.entries()[size_t(markedPlace)].game);
}

bool PlayerExtras::scoreWanted(int question) {
  const GameState& g = game();
  table = ScoreTable{};
  markedPlace = -1;
  if (!scoresPath.empty()) {
    // Without waiting: a table another game is saving is read as it stands.
    const ScoreFileResult read = readScores(scoresPath, 0);
    if (!read.warning.empty()) std::fprintf(stderr, "%s\n", read.warning.c_str());
    table = read.table;
  }
  // Whether the score makes the table comes from the player's file; a
  // journal keeps the answer, so a replay (which keeps no scores) asks for
  // the name just as the recorded game did.
  const bool wanted = !scoresPath.empty() && g.score > 0 && table.placeFor(g.score) >= 0;
  return outsideFact(question, wanted ? 1 : 0) != 0;
}

EscapeOutcome PlayerExtras::leaveOrTable() {
  // A game without points leaves at once, and asks nothing.
  if (game().score <= 0 || !scoreWanted(kFactEscapeToTable)) return EscapeOutcome::Leave;
  leaving = !nextChosen;
  return EscapeOutcome::ShowTable;
}

EscapeOutcome PlayerExtras::escapeInPlay() {
  GameState& g = game();
  // A game from before the menu leaves as it did.
  if (!menuGame) return leaveOrTable();
  // The menu is a pause: the music and the effect timers stop while it shows.
  if (g.paused == 0) togglePause();
  const int choice = outsideFact(kFactMenuChoice, openMenu ? openMenu(MenuPlace::InPlay) : kMenuChoiceCarryOn);
  if (choice == kMenuChoiceLeave) return leaveOrTable();
  if (choice == kMenuChoiceNextGame) {
    // The score is entered first when it makes the table; then the next game.
    nextChosen = true;
    wantsPlayAgain = true;
    return leaveOrTable();
  }
  // Resumed: play goes on from where it stopped, even from a pause of its
  // own (the menu's picture has replaced the paused one). The time the menu
  // showed belongs to no frame, and the pointer is back over the paddle.
  helpShown = false;
  pausedForHelp = false;
  togglePause();
  g.lastFrameMs = milliseconds();
  return EscapeOutcome::CarryOn;
}

bool PlayerExtras::menuAsked() {
  const GameState& g = game();
  if (!menuGame || g.paused == 0 || g.lives <= 0 || helpShown) return false;
  return mouseHit(kMouseLeft) != 0;
}

bool PlayerExtras::gameOverMenu() {
  GameState& g = game();
  if (!menuGame) return false;
  const int choice = outsideFact(kFactGameOverChoice, openMenu ? openMenu(MenuPlace::GameOver) : kMenuChoiceNone);
  if (choice == kMenuChoiceNone) return false;
  wantsPlayAgain = choice == kMenuChoiceNextGame;
  g.exitFrameLoop = 1;
  return true;
}

bool PlayerExtras::closeEndsGame() {
  // Its own question, so journals from before it replay as they were played.
  if (game().score <= 0 || !scoreWanted(kFactCloseToTable)) return false;
  leaving = true;
  return true;
}

void PlayerExtras::gameOverStep() {
  const bool pending = savePending_;
  screenStep();
  // An entry confirmed in an earlier frame, still waiting for the lock; the
  // screen's last frame waits for it, so nothing is left behind.
  if (pending && savePending_) trySave(game().exitFrameLoop == 1);
}

void PlayerExtras::screenStep() {
  GameState& g = game();
  if (stage == Stage::NotShown) {
    gameOverStartMs = milliseconds();
    discardNamingKeys();
    if (scoreWanted(kFactNameWanted)) {
      stage = Stage::Naming;
      name = defaultName;
      setTextInput(true);
    } else {
      stage = Stage::Table;
      if (gameOverMenu()) return;
      enterTable();
    }
  }

  if (stage == Stage::Naming) {
    // Clicks wait until the name is in; in a game with the menu a click after
    // the first second keeps the name as Enter does (a player with the mouse alone).
    const bool click = mouseHit(kMouseLeft) != 0;
    const bool clickKeeps = menuGame && click && milliseconds() - gameOverStartMs >= kClickGraceMs;
    // Within one frame, Backspace is taken before what was typed.
    for (int n = keyHit(kKeyBackspace); n > 0; --n) dropLastCharacter(name);
    for (int c = typedCharacter(); c != 0; c = typedCharacter())
      if (c >= 0x20 && c != 0x7f && characterCount(name) < kScoreNameLength) appendUtf8(name, c);
    // Enter confirms; leaving the game keeps the entry as typed so far.
    if (keyHit(kKeyEnter) != 0 || g.exitFrameLoop == 1 || clickKeeps) confirmName();
    return;
  }

  const bool click = mouseHit(kMouseLeft) != 0;
  const bool enter = keyHit(kKeyEnter) != 0;
  // A click meant for the last ball does not skip the screen (nor watch a game).
  const bool clicksCount = milliseconds() - gameOverStartMs >= kClickGraceMs;
  const bool clickOnRow = tableKeys && tableKeysStep(click, clicksCount);
  if (!clicksCount) return;
  if ((click && !clickOnRow) || enter) {
    // A player on the way out leaves with Enter; a click still plays again.
    wantsPlayAgain = nextChosen || !(leaving && enter && !click);
    g.exitFrameLoop = 1;
  }
}

void PlayerExtras::drawGameOver() {
  const GameState& g = game();
  // The game's result, whether or not it makes the table.
  drawCentred("Score " + std::to_string(g.score) + "   Level " + std::to_string(g.level), 212.0f);
  if (stage == Stage::Naming) {
    drawCentred("A new high score! Type your name:", kTableY + 16.0f);
    drawCentred(forDisplay(name) + "_", kTableY + 40.0f);
    // Either key keeps the name as it stands; Escape also leaves the game.
    drawCentred(menuGame ? "Enter or a click keeps the name, then the menu"
                         : "Enter keeps the name and shows the table",
                kTableY + 72.0f);
    drawCentred("Escape keeps the name and leaves", kTableY + 88.0f);
  } else {
    const auto& entries = table.entries();
    bool anyWatchable = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      const ScoreEntry& entry = entries[i];
      const bool marked = int(i) == markedPlace;
      const float y = kTableY + kRowHeight * float(i);
      if (marked) setColor(255, 220, 80);
      // "*": the game can be watched; "1st": a player's first daily game of the day.
      const std::string row = padLeft(std::to_string(i + 1), 2) + ". " +
                              padRight(forDisplay(entry.name), kScoreNameLength) +
                              padLeft(std::to_string(entry.score), 9) + "  " +
                              padRight("L" + std::to_string(entry.level), 4) +
                              (entry.watchable ? " *" : "  ") + (entry.firstOfDay ? " 1st" : "");
      drawText(row, kTableX, y);
      if (tableKeys && int(i) == pickedRow) drawText(">", kTableX - 16.0f, y);
      if (marked) setColor(255, 255, 255);
      anyWatchable = anyWatchable || entry.watchable;
    }
    if (tableKeys && !watchProblem.empty())
      drawCentred(shortLine(watchProblem), 188.0f);
    else if (tableKeys && anyWatchable)
      drawCentred("* can be watched: Up/Down (or the mouse) picks, W or a click watches", 188.0f);
    drawCentred(leaving ? "Enter or Escape to leave, click to play again"
                        : "Click or press Enter to play again",
                446.0f);
  }
  if (!keptJournal.empty()) drawCentred(shownPath("Game saved: ", keptJournal), 166.0f);
  drawNoteText();
  setColor(255, 255, 255);
  setAlpha(1.0f);
  drawSeedLine();
  drawDailyLabel(464.0f);
}

}  // namespace bf
