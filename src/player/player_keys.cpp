// The sound and screen keys with their notes, F1's help, and what a new game
// resets of the player's extras.
#include <algorithm>
#include <cstdio>
#include <string>

#include "game/frame_steps.h"
#include "platform/platform.h"
#include "player/help_panel.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kNoteMs = 1000;  // a note fades out within a second

}  // namespace

void PlayerExtras::newGame() {
  stage = Stage::NotShown;
  wantsPlayAgain = false;
  markedPlace = -1;
  helpShown = false;
  pausedForHelp = false;
}

void PlayerExtras::applySoundSettings() const {
  setSoundMix(settings.musicOn, settings.effectsOn, settings.volume);
}

void PlayerExtras::showNote(const std::string& text) {
  note = text;
  noteStartMs = milliseconds();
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
  const bool anyKey = keyHit(kKeyAny) != 0;
  // While a name is typed, letters and signs belong to the name.
  if (keysTaken()) return;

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
    settings.volume -= settings.volume % 10;
    showNote("Volume " + std::to_string(settings.volume) + " %");
  }
  if (screen) {
    if (setFullScreen(!settings.fullScreen)) {
      settings.fullScreen = !settings.fullScreen;
      showNote(settings.fullScreen ? "Full screen" : "Window");
    }
  }
  if (!(settings == before)) {
    applySoundSettings();
    saveSettingsNow();
  }

  if (help && !helpShown && g.lives > 0) {
    // F1 pauses like the Pause key and shows the controls until any key.
    if (g.paused == 0) {
      togglePause();
      pausedForHelp = true;
    }
    drawHelp();
    flip(0);
    helpShown = true;
  } else if (helpShown && anyKey) {
    helpShown = false;
    if (pausedForHelp && g.paused == 1) togglePause();
    pausedForHelp = false;
  }
}

void PlayerExtras::drawNote() {
  if (note.empty()) return;
  const int age = milliseconds() - noteStartMs;
  if (age < 0 || age >= kNoteMs) return;
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(255, 255, 255);
  setAlpha(1.0f - float(age) / float(kNoteMs));
  drawCentred(note, 200.0f);
}

}  // namespace bf
