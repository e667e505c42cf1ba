/*
 * Keeps the player-facing extras in game().extras and works on them once a frame. The key step
 * takes the shortcut keys, changes the settings, then applies and saves them, and it can pause the
 * game behind the help panel. On the game-over screen a stage moves from NotShown to Naming or
 * straight to Table. The update step does these moves and reads the input, and the drawing step
 * only shows the stage it finds, so the update has to come first.
 */
#include "game/extras.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "game/frame_steps.h"
#include "game/game_state.h"
#include "platform/platform.h"

namespace bf {
namespace {

constexpr int kNoteMs = 1000;          // a note fades out within a second
constexpr int kClickGraceMs = 1000;    // clicks on the game-over screen wait this long
constexpr float kTableX = 184.0f;
constexpr float kTableY = 282.0f;

// The font draws ASCII; every other character shows as '?'.
std::string forDisplay(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xc0) != 0x80) {
      // Lead bytes land here, while continuation bytes (10xxxxxx) add nothing. A two-byte
      // character such as c3 a9 therefore gives one '?', and the table's columns stay aligned.
      out += '?';
    }
  }
  return out;
}

// Counts bytes, so callers pass text that went through forDisplay. Text already wider than width
// comes back uncut.
std::string padRight(std::string text, size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

// Appends one code point as one to four UTF-8 bytes. For 0xe9 the lead byte is c0 | 3 = c3 and the
// next is 80 | 29 = a9. Codes from 0x110000 up append nothing.
void appendUtf8(std::string& text, int code) {
  if (code < 0x80) {
    text += char(code);
  } else if (code < 0x800) {
    text += char(0xc0 | (code >> 6));
    text += char(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    text += char(0xe0 | (code >> 12));
    text += char(0x80 | ((code >> 6) & 0x3f));
    text += char(0x80 | (code & 0x3f));
  } else if (code < 0x110000) {
    text += char(0xf0 | (code >> 18));
    text += char(0x80 | ((code >> 12) & 0x3f));
    text += char(0x80 | ((code >> 6) & 0x3f));
    text += char(0x80 | (code & 0x3f));
  }
}

// Removes the last UTF-8 character.
void dropLastCharacter(std::string& text) {
  // Pops continuation bytes until a lead or ASCII byte has gone too: c3 a9 loses a9, then c3. An
  // empty text stays empty.
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    if ((c & 0xc0) != 0x80) return;
  }
}

size_t characterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

// A new note replaces the one still showing and starts the fade again.
void showNote(const std::string& text) {
  PlayerExtras& e = game().extras;
  e.note = text;
  e.noteStartMs = milliseconds();
}

void saveSettingsNow() {
  PlayerExtras& e = game().extras;
  std::string warning;
  // With no path nothing is written. A failed save is only reported, and the changed settings stay
  // in force for this run.
  if (!e.settingsPath.empty() && !saveSettings(e.settingsPath, e.settings, warning))
    std::fprintf(stderr, "%s\n", warning.c_str());
}

void drawCentred(const std::string& text, float y) {
  // Half of an 8-pixel character cell is 4, so the 8 letters of "Music on" start at 320 - 32 =
  // 288.
  drawText(text, float(320 - 4 * int(text.size())), y);
}

void drawHelp() {
  GameState& g = game();
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(16, 18, 24);
  setAlpha(0.85f);
  drawImage(g.backgroundImage, 320, 240, 0);
  setColor(255, 255, 255);
  setAlpha(1.0f);
  static const char* const lines[] = {
      "Controls",
      "",
      "Mouse              move the paddle",
      "Left button        serve, release the magnet",
      "Right button       steer the balls (uses Force)",
      "Middle button, P   pause",
      "G                  drop the magnet",
      "M / S              music / effects on or off",
      "- / +              volume",
      "F11, Alt+Enter     full screen or window",
      "Escape             leave the game",
      "",
      "Press any key to go on",
  };
  float y = 120.0f;
  for (const char* line : lines) {
    drawText(line, 120.0f, y);
    y += 20.0f;
  }
}

// Reads the keys that only mean something elsewhere, so that presses made
// meanwhile do not act later.
void discardNamingKeys() {
  keyHit(kKeyEnter);
  keyHit(kKeyBackspace);
  while (typedCharacter() != 0) {
  }
}

void confirmName() {
  PlayerExtras& e = game().extras;
  const GameState& g = game();
  ScoreEntry entry;
  // The cleaned name only decides whether the default is used; the entry receives the name as
  // typed.
  entry.name = cleanScoreName(e.name).empty() ? e.defaultName : e.name;
  entry.score = g.score;
  entry.level = g.level;
  entry.seed = e.seed;
  if (e.scoresPath.empty()) {
    // A replay shows the entry but keeps nothing.
    e.markedPlace = e.table.insert(entry);
  } else {
    // The table and place are taken over even when there is a warning, so the screen can still
    // show the result.
    const ScoreFileResult result = addScore(e.scoresPath, entry, &e.unsavedScores);
    if (!result.warning.empty()) std::fprintf(stderr, "%s\n", result.warning.c_str());
    e.table = result.table;
    e.markedPlace = result.place;
  }
  // Leaving Naming gives the letter keys back to the shortcuts in checkPlayerKeys.
  e.stage = PlayerExtras::Stage::Table;
  setTextInput(false);
}

}  // namespace

bool namingInProgress() { return game().extras.stage == PlayerExtras::Stage::Naming; }

void applySoundSettings() {
  const Settings& s = game().extras.settings;
  setSoundMix(s.musicOn, s.effectsOn, s.volume);
}

void checkPlayerKeys() {
  GameState& g = game();
  PlayerExtras& e = g.extras;
  // All hits are taken before the naming check, so an M typed into a name does not switch the
  // music off afterwards.
  const bool m = keyHit(kKeyM) != 0;
  const bool s = keyHit(kKeyS) != 0;
  const bool minus = keyHit(kKeyMinus) != 0;
  const bool plus = keyHit(kKeyPlus) != 0;
  const bool screen = keyHit(kKeyF11) != 0;
  const bool help = keyHit(kKeyF1) != 0;
  const bool anyKey = keyHit(kKeyAny) != 0;
  // While a name is typed, letters and signs belong to the name.
  if (namingInProgress()) return;

  Settings& settings = e.settings;
  // Compared further down, so that pressing + at volume 100 shows the note but saves nothing.
  const Settings before = settings;
  if (m) {
    settings.musicOn = !settings.musicOn;
    showNote(settings.musicOn ? "Music on" : "Music off");
  }
  if (s) {
    settings.effectsOn = !settings.effectsOn;
    showNote(settings.effectsOn ? "Effects on" : "Effects off");
  }
  if (minus || plus) {
    settings.volume = std::clamp(settings.volume + (plus ? 10 : 0) - (minus ? 10 : 0), 0, 100);
    // Brings an uneven stored volume back to steps of ten: 75 goes up to 85, then down to 80. Both
    // keys in one frame cancel out.
    settings.volume -= settings.volume % 10;
    showNote("Volume " + std::to_string(settings.volume) + " %");
  }
  if (screen) {
    // The setting flips only when the switch succeeded, so it keeps matching the real screen.
    if (setFullScreen(!settings.fullScreen)) {
      settings.fullScreen = !settings.fullScreen;
      showNote(settings.fullScreen ? "Full screen" : "Window");
    }
  }
  if (!(settings == before)) {
    applySoundSettings();
    saveSettingsNow();
  }

  if (help && !e.helpShown && g.lives > 0) {
    // F1 pauses like the Pause key and shows the controls until any key.
    if (g.paused == 0) {
      // Comes before drawHelp because togglePause shows its own text at once, which the panel then
      // covers.
      togglePause();
      e.pausedForHelp = true;
    }
    drawHelp();
    flip(0);
    e.helpShown = true;
  } else if (e.helpShown && anyKey) {
    e.helpShown = false;
    // Resumes only a pause that the help panel caused. A game paused before F1 stays paused, and
    // one resumed meanwhile is not paused again.
    if (e.pausedForHelp && g.paused == 1) togglePause();
    e.pausedForHelp = false;
  }
}

void drawPlayerNote() {
  const PlayerExtras& e = game().extras;
  if (e.note.empty()) return;
  const int age = milliseconds() - e.noteStartMs;
  if (age < 0 || age >= kNoteMs) return;
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(255, 255, 255);
  // Fades linearly: a note 250 ms old is drawn at alpha 0.75.
  setAlpha(1.0f - float(age) / float(kNoteMs));
  drawCentred(e.note, 200.0f);
}

void updateGameOverScreen() {
  GameState& g = game();
  PlayerExtras& e = g.extras;
  // Runs once per game over, since both outcomes below leave NotShown. Keys pressed during play
  // are dropped first so that they do not end up in the name.
  if (e.stage == PlayerExtras::Stage::NotShown) {
    e.gameOverStartMs = milliseconds();
    discardNamingKeys();
    e.table = ScoreTable{};
    e.markedPlace = -1;
    if (!e.scoresPath.empty()) {
      const ScoreFileResult read = readScores(e.scoresPath);
      if (!read.warning.empty()) std::fprintf(stderr, "%s\n", read.warning.c_str());
      e.table = read.table;
    }
    // Whether the score makes the table comes from the player's file; a
    // journal keeps the answer, so a replay (which keeps no scores) asks for
    // the name just as the recorded game did.
    const bool wanted = !e.scoresPath.empty() && g.score > 0 && e.table.placeFor(g.score) >= 0;
    if (outsideFact(kFactNameWanted, wanted ? 1 : 0) != 0) {
      e.stage = PlayerExtras::Stage::Naming;
      e.name = e.defaultName;
      setTextInput(true);
    } else {
      e.stage = PlayerExtras::Stage::Table;
    }
  }

  if (e.stage == PlayerExtras::Stage::Naming) {
    // Clicks wait until the name is in.
    mouseHit(kMouseLeft);
    // Within one frame, Backspace is taken before what was typed.
    for (int n = keyHit(kKeyBackspace); n > 0; --n) dropLastCharacter(e.name);
    // Reads on to the end even when the name is full, so surplus characters are dropped instead of
    // waiting for the next frame.
    for (int c = typedCharacter(); c != 0; c = typedCharacter())
      if (c >= 0x20 && c != 0x7f && characterCount(e.name) < kScoreNameLength) appendUtf8(e.name, c);
    // Enter confirms; leaving the game keeps the entry as typed so far.
    if (keyHit(kKeyEnter) != 0 || g.exitFrameLoop == 1) confirmName();
    // The Enter that confirms the name must not also start a new game in the same frame.
    return;
  }

  // Both are read before the waiting time is checked, so early presses are used up and do not act
  // once it is over.
  const bool click = mouseHit(kMouseLeft) != 0;
  const bool enter = keyHit(kKeyEnter) != 0;
  // A click meant for the last ball does not skip the screen.
  if (milliseconds() - e.gameOverStartMs < kClickGraceMs) return;
  if (click || enter) {
    // exitFrameLoop ends the loop; playAgain tells this exit from leaving the game.
    e.playAgain = true;
    g.exitFrameLoop = 1;
  }
}

void drawGameOverExtras() {
  const GameState& g = game();
  const PlayerExtras& e = g.extras;
  if (e.stage == PlayerExtras::Stage::Naming) {
    drawCentred("A new high score! Type your name:", kTableY + 16.0f);
    drawCentred(forDisplay(e.name) + "_", kTableY + 40.0f);
    drawCentred("Enter to confirm", kTableY + 72.0f);
  } else {
    const auto& entries = e.table.entries();
    for (size_t i = 0; i < entries.size(); ++i) {
      const ScoreEntry& entry = entries[i];
      const bool marked = int(i) == e.markedPlace;
      if (marked) setColor(255, 220, 80);
      // Fixed widths line the rows up: a score of 1200 gets five spaces in front to fill 9 places.
      const std::string row = padLeft(std::to_string(i + 1), 2) + ". " +
                              padRight(forDisplay(entry.name), kScoreNameLength) +
                              padLeft(std::to_string(entry.score), 9) + "  L" +
                              std::to_string(entry.level);
      drawText(row, kTableX, kTableY + 16.0f * float(i));
      if (marked) setColor(255, 255, 255);
    }
    drawCentred("Click or press Enter to play again", 446.0f);
  }
  drawPlayerNote();
  // The note may leave a faded alpha behind, and drawSeedLine sets no state of its own.
  setColor(255, 255, 255);
  setAlpha(1.0f);
  drawSeedLine();
}

void drawSeedLine() { drawText("Seed " + std::to_string(game().extras.seed), 4.0f, 464.0f); }

}  // namespace bf
