// The sound and screen keys with their notes, F1's help, the hint before the
// first serve, and what a new game resets of the player's extras.
#include <algorithm>
#include <cstdio>
#include <string>

#include "entities/ball.h"
#include "game/frame_steps.h"
#include "platform/platform.h"
#include "player/help_panel.h"
#include "player/plate.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kNoteMs = 1000;  // a note fades out within a second
constexpr int kHintFadeMs = 600;
constexpr float kHintY = 420.0f;
constexpr float kNoteY = 200.0f;
// Every note's plate is as wide as the widest note ("Volume 100 %"), so a
// note shown on a paused screen covers the one shown there before.
constexpr size_t kNoteCharacters = 12;
const char* const kServeHint = "Click to serve  \xc2\xb7  F1: controls and capsules";

// True once a ball of this game has left the paddle.
bool aBallIsAway() {
  const GameState& g = game();
  for (auto entries = g.ballList.enumerator(); entries.hasNext();) {
    const auto object = entries.nextObject();
    if (object && static_cast<const Ball&>(*object).launched != 0) return true;
  }
  return false;
}

}  // namespace

void PlayerExtras::newGame() {
  stage = Stage::NotShown;
  wantsPlayAgain = false;
  markedPlace = -1;
  leaving = false;
  helpShown = false;
  helpPage = 0;
  pausedForHelp = false;
  served = false;
  tableKeys = false;
  pickedRow = -1;
  watchProblem.clear();
  keptJournal.clear();
  nextChosen = false;
  if (onNewGame) gameStart = onNewGame();
  // Journaled (after a journal that begins with this game has begun): a
  // replay plays its game with the menu or without, as recorded.
  menuGame = outsideFact(kFactMenuGame, openMenu ? 1 : 0) != 0;
}

void PlayerExtras::startsAfresh() {
  note.clear();
  noteStartMs = 0;
  gameOverStartMs = 0;
  pointerX_ = -1;
  pointerY_ = -1;
}

void PlayerExtras::applyPlayerSettings() const {
  setSoundMix(settings.soundMix());
  setInputOptions(settings.inputOptions());
  setComfortOptions(settings.comfortOptions() | comfortAlso);
}

void PlayerExtras::showNote(const std::string& text) {
  note = text;
  noteStartMs = milliseconds();
  ++notesShown_;
}

void PlayerExtras::saveSettingsNow() {
  std::string warning;
  if (!settingsPath.empty() && !saveSettings(settingsPath, settings, warning))
    std::fprintf(stderr, "%s\n", warning.c_str());
}

void PlayerExtras::keysStep() {
  GameState& g = game();
  const bool m = keyHit(kKeyM) != 0;
  const bool s = keyHit(kKeyS) != 0;
  const bool minus = keyHit(kKeyMinus) != 0;
  const bool plus = keyHit(kKeyPlus) != 0;
  const bool screen = keyHit(kKeyF11) != 0;
  const bool help = keyHit(kKeyF1) != 0;
  // The help's own keys are read only while it is shown.
  const bool turn = helpShown && (keyHit(kKeyRight) != 0 || mouseHit(kMouseLeft) != 0);
  const bool back = helpShown && keyHit(kKeyLeft) != 0;
  const bool anyKey = keyHit(kKeyAny) != 0;
  // While a name is typed, letters and signs belong to the name.
  if (keysTaken()) return;

  const Settings before = settings;
  const int notesBefore = notesShown_;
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
    settings.volume -= settings.volume % 10;
    showNote("Volume " + std::to_string(settings.volume) + " %");
  }
  if (screen) {
    // Journaled: a replay, whose window does not switch, goes on as the recorded game did.
    const bool switched = screenSwitches && setFullScreen(!settings.fullScreen);
    if (outsideFact(kFactScreenSwitched, switched ? 1 : 0) != 0) {
      settings.fullScreen = !settings.fullScreen;
      showNote(settings.fullScreen ? "Full screen" : "Window");
    }
  }
  if (!(settings == before)) {
    applyPlayerSettings();
    saveSettingsNow();
  }

  if (help && !helpShown && g.lives > 0) {
    // F1 pauses like the Pause key and shows the controls, then the capsules.
    if (g.paused == 0) {
      togglePause();
      pausedForHelp = true;
    }
    helpShown = true;
    helpPage = 0;
    showHelpPage(false);
  } else if (helpShown && (turn || back) && (helpPage == 0) == turn) {
    // Right arrow or a click turns to the capsules, Left arrow back.
    helpPage = turn ? 1 : 0;
    showHelpPage(true);
  } else if (helpShown && (anyKey || turn)) {
    // Any other key, or turning past the last page, goes back to the game.
    helpShown = false;
    if (pausedForHelp && g.paused == 1) togglePause();
    pausedForHelp = false;
  }

  // A paused game draws no frames: a note of this frame is shown on the
  // paused picture at once (not over the help, which covers the game).
  if (notesShown_ != notesBefore && g.paused == 1 && g.lives > 0 && !helpShown) showHeldNote();
}

void PlayerExtras::showHelpPage(bool turned) {
  if (helpPage == 0)
    drawHelp(settings.keys, turned);
  else
    drawCapsuleHelp();
  flip(0);
}

void PlayerExtras::drawNote() {
  if (race) race->drawNotes();
  drawServeHint();
  drawNoteText();
}

void PlayerExtras::drawServeHint() {
  if (!showHints) return;
  // The frame's own clock reading: a replay, which shows no hints, asks the
  // clock exactly as often as the recorded game did.
  const int now = game().lastFrameMs;
  if (!served && aBallIsAway()) {
    served = true;
    servedAtMs = now;
  }
  const float alpha = served ? 1.0f - float(now - servedAtMs) / float(kHintFadeMs) : 1.0f;
  if (alpha <= 0.0f || alpha > 1.0f) return;
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setAlpha(alpha);
  setColor(255, 255, 255);
  drawCentredOnPlate(kServeHint, kHintY, comfortOptions().highContrastHud ? 1.0f : kPlateOpacity);
}

void PlayerExtras::drawNoteText() {
  if (note.empty()) return;
  const int age = milliseconds() - noteStartMs;
  if (age < 0 || age >= kNoteMs) return;
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(255, 255, 255);
  if (comfortOptions().highContrastHud) {
    // High contrast: an opaque plate, the note at full strength until its
    // last third, then fading in what is left of its second.
    const float left = float(kNoteMs - age) / (float(kNoteMs) / 3.0f);
    setAlpha(std::min(1.0f, left));
    drawCentredOnPlate(note, kNoteY, 1.0f, kNoteCharacters);
    return;
  }
  setAlpha(1.0f - float(age) / float(kNoteMs));
  drawCentredOnPlate(note, kNoteY, kPlateOpacity, kNoteCharacters);
}

void PlayerExtras::showHeldNote() {
  // Drawn over the paused picture, which stays until play goes on: no fading
  // (it would read the clock, which a paused frame does not ask), and an
  // opaque plate that hides the note before it whole.
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(255, 255, 255);
  setAlpha(1.0f);
  drawCentredOnPlate(note, kNoteY, 1.0f, kNoteCharacters);
  flip(0);
}

}  // namespace bf
