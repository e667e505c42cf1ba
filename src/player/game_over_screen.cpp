// The game-over screen's extras: the final score, the name entry when the
// score makes the table, the table with the new entry marked, play again or
// leave, and the seed line; and Escape's way to it in the middle of a game.
#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "player/name_text.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kClickGraceMs = 1000;  // clicks on the game-over screen wait this long
constexpr float kTableX = 184.0f;
constexpr float kTableY = 282.0f;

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

void drawSeedLine() { drawText("Seed " + std::to_string(game().seed), 4.0f, 464.0f); }

void PlayerExtras::drawPause() { drawSeedLine(); }

void PlayerExtras::confirmName() {
  const GameState& g = game();
  ScoreEntry entry;
  entry.name = cleanScoreName(name).empty() ? defaultName : name;
  entry.score = g.score;
  entry.level = g.level;
  entry.seed = g.seed;
  if (scoresPath.empty()) {
    // A replay shows the entry but keeps nothing.
    markedPlace = table.insert(entry);
  } else {
    const ScoreFileResult result = addScore(scoresPath, entry);
    if (!result.warning.empty()) std::fprintf(stderr, "%s\n", result.warning.c_str());
    table = result.table;
    markedPlace = result.place;
  }
  stage = Stage::Table;
  setTextInput(false);
}

bool PlayerExtras::scoreWanted(int question) {
  const GameState& g = game();
  table = ScoreTable{};
  markedPlace = -1;
  if (!scoresPath.empty()) {
    const ScoreFileResult read = readScores(scoresPath);
    if (!read.warning.empty()) std::fprintf(stderr, "%s\n", read.warning.c_str());
    table = read.table;
  }
  // Whether the score makes the table comes from the player's file; a
  // journal keeps the answer, so a replay (which keeps no scores) asks for
  // the name just as the recorded game did.
  const bool wanted = !scoresPath.empty() && g.score > 0 && table.placeFor(g.score) >= 0;
  return outsideFact(question, wanted ? 1 : 0) != 0;
}

bool PlayerExtras::escapeEndsGame() {
  // A game without points leaves at once, and asks nothing.
  if (game().score <= 0 || !scoreWanted(kFactEscapeToTable)) return false;
  leaving = true;
  return true;
}

void PlayerExtras::gameOverStep() {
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
    }
  }

  if (stage == Stage::Naming) {
    // Clicks wait until the name is in.
    mouseHit(kMouseLeft);
    // Within one frame, Backspace is taken before what was typed.
    for (int n = keyHit(kKeyBackspace); n > 0; --n) dropLastCharacter(name);
    for (int c = typedCharacter(); c != 0; c = typedCharacter())
      if (c >= 0x20 && c != 0x7f && characterCount(name) < kScoreNameLength) appendUtf8(name, c);
    // Enter confirms; leaving the game keeps the entry as typed so far.
    if (keyHit(kKeyEnter) != 0 || g.exitFrameLoop == 1) confirmName();
    return;
  }

  const bool click = mouseHit(kMouseLeft) != 0;
  const bool enter = keyHit(kKeyEnter) != 0;
  // A click meant for the last ball does not skip the screen.
  if (milliseconds() - gameOverStartMs < kClickGraceMs) return;
  if (click || enter) {
    // A player on the way out leaves with Enter; a click still plays again.
    wantsPlayAgain = !(leaving && enter && !click);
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
    drawCentred("Enter to confirm", kTableY + 72.0f);
  } else {
    const auto& entries = table.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      const ScoreEntry& entry = entries[i];
      const bool marked = int(i) == markedPlace;
      if (marked) setColor(255, 220, 80);
      const std::string row = padLeft(std::to_string(i + 1), 2) + ". " +
                              padRight(forDisplay(entry.name), kScoreNameLength) +
                              padLeft(std::to_string(entry.score), 9) + "  L" +
                              std::to_string(entry.level);
      drawText(row, kTableX, kTableY + 16.0f * float(i));
      if (marked) setColor(255, 255, 255);
    }
    drawCentred(leaving ? "Enter or Escape to leave, click to play again"
                        : "Click or press Enter to play again",
                446.0f);
  }
  drawNoteText();
  setColor(255, 255, 255);
  setAlpha(1.0f);
  drawSeedLine();
}

}  // namespace bf
