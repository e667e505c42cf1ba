#include "player/help_panel.h"

#include <iterator>
#include <string>

#include "entities/capsule_effects.h"
#include "platform/key_names.h"
#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "player/name_text.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

void dimBackground(bool opaque) {
  const GameState& g = game();
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setScale(1.0f, 1.0f);
  setColor(16, 18, 24);
  setAlpha(opaque ? 1.0f : 0.85f);
  drawImage(g.backgroundImage, 320, 240, 0);
  setColor(255, 255, 255);
  setAlpha(1.0f);
}

struct CapsuleLine {
  int kind;
  const char* text;
};

// What each capsule does when the paddle catches it (each catch also scores 200).
constexpr CapsuleLine kCapsuleLines[] = {
    {kCapsuleGreenBall, "Ball goes through bricks"},
    {kCapsuleExpBall, "Ball blows bricks up"},
    {kCapsuleInvisible, "Shows hidden bricks"},
    {kCapsuleSlowBall, "Slower balls"},
    {kCapsuleFastBall, "Faster balls"},
    {kCapsuleExtraLife, "One more life"},
    {kCapsuleFallDown, "Clears the fullest column"},
    {kCapsuleMagnet, "Paddle holds the ball"},
    {kCapsuleGrowPad, "Longer paddle"},
    {kCapsuleShrinkPad, "Shorter paddle, no magnet"},
    {kCapsuleRotating, "Bricks spin for a while"},
    {kCapsuleMultiBall, "Two more balls"},
    {kCapsuleDeath, "Balls fall through paddle"},
    {kCapsuleScoreUp, "1800 more points"},
    {kCapsuleRandom, "Any one of the others"},
    {kCapsuleEightBall, "Seven more balls"},
    {kCapsuleMblur, "The picture fades a moment"},
    {kCapsuleWarpLevel, "On to the next level"},
};

}  // namespace

void drawHelp(const KeyBindings& keys, bool opaque, bool inMenu) {
  dimBackground(opaque);
  // A bound key as the font shows it ("Shift" for either Shift).
  auto key = [&keys](const std::string& name) { return forDisplay(shownKeyName(keys, name)); };
  // The keys in a column of 20 characters, what they do after (a long name pushes it on).
  auto row = [](const std::string& keyColumn, const std::string& does) {
    return padRight(keyColumn, 19) + " " + does;
  };
  const std::string lines[] = {
      "Controls",
      "",
      "Mouse, \xe2\x86\x90 \xe2\x86\x92, A D     move the paddle",
      row("Left button, " + key(keys.serve), "serve, release the magnet"),
      row("Right button, " + key(keys.steer), "steer the balls (uses Force)"),
      row("Middle button, " + key(keys.pause), "pause"),
      row(key(keys.magnet), "drop the magnet"),
      row(key(keys.music) + " / " + key(keys.effects), "music / effects on or off"),
      "- / +               volume",
      "F11, Alt+Enter      full screen or window",
      "Escape              the menu (Escape, Q: leave)",
      "",
      "Gamepad: stick or d-pad moves, A serves,",
      "B or right trigger steers, Start pauses,",
      "Back opens the menu",
      "\xe2\x86\x92 or click: the capsules    other keys: play",
  };
  float y = 84.0f;
  // In the menu the last line (how to turn the page and play on) is the menu's.
  const size_t shown = std::size(lines) - (inMenu ? 1 : 0);
  for (size_t i = 0; i < shown; ++i) {
    const std::string& line = lines[i];
    drawText(line, 112.0f, y);
    y += 20.0f;
  }
}

void drawCapsuleHelp(bool inMenu) {
  dimBackground(true);
  drawCentred("Capsules: catch them with the paddle (200 points each)", 28.0f);
  // Two columns of nine: the capsule's own picture (with its mark beside it,
  // as it falls, when marks are on), then what it does.
  constexpr int kRows = 9;
  const bool marks = comfortOptions().capsuleMarks;
  for (size_t i = 0; i < std::size(kCapsuleLines); ++i) {
    const float left = i < kRows ? 24.0f : 336.0f;
    const float y = 70.0f + 36.0f * float(i % kRows);
    drawImage(capsulePicture(kCapsuleLines[i].kind), left + 20.0f, y + 8.0f, 0);
    if (marks) drawCapsuleMark(kCapsuleLines[i].kind, left + 20.0f, y + 8.0f);
    drawText(kCapsuleLines[i].text, left + (marks ? 64.0f : 48.0f), y);
  }
  drawCentred("Force: hold the right button to bend the balls' flight", 400.0f);
  drawCentred("downward; it runs down while held and grows back after.", 418.0f);
  if (!inMenu) drawCentred("\xe2\x86\x90 controls    other keys or click: play", 452.0f);
}

}  // namespace bf
