#include <algorithm>
#include <string>

#include "entities/comfort_drawing.h"
#include "game/frame_steps.h"
#include "game/player_hooks.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "state/game_state.h"

namespace bf {
namespace {

// The HUD as the game always drew it, at the scene's fade; the force text
// fades with the force.
void drawPlainHud(const GameState& g) {
  drawText("Score: " + std::to_string(g.score), 3, 1);
  drawImage(g.ballImage, 9, 22, 0);
  drawText("x " + std::to_string(g.lives), 20, 14);
  // The level text ends at x 636 for one- and two-digit levels.
  drawText("Level: " + std::to_string(g.level), g.level <= 9 ? 572 : 564, 1);
  playerHooks().drawHudCorner();

  // The force text fades with the force alone, not with the scene.
  setAlpha(g.force / 9.0f);
  drawText("Force: " + std::to_string(int(g.force)), 572, 14);
}

// The HUD with high contrast: each corner's two lines on one opaque plate, the
// texts in full white and the force in yellow, whatever the scene's fade or
// the force (its number says how much is left). The drawing state is left as
// the plain HUD leaves it.
void drawHighContrastHud(const GameState& g) {
  const DrawState before = currentDrawState();
  const std::string score = "Score: " + std::to_string(g.score);
  const std::string lives = "x " + std::to_string(g.lives);
  const std::string level = "Level: " + std::to_string(g.level);
  const std::string force = "Force: " + std::to_string(int(g.force));
  const float levelX = g.level <= 9 ? 572.0f : 564.0f;
  // Clear of the daily label's plate, which starts at y 30.
  constexpr float kPlateHeight = 30.0f;
  const float leftWidth = std::max(3.0f + 8.0f * float(score.size()), 20.0f + 8.0f * float(lives.size())) + 4.0f;
  drawPlate(0.0f, 0.0f, leftWidth, kPlateHeight, 1.0f);
  const float rightLeft = std::min(levelX, 572.0f) - 4.0f;
  drawPlate(rightLeft, 0.0f, 640.0f - rightLeft, kPlateHeight, 1.0f);

  setScale(1.0f, 1.0f);
  setAlpha(1.0f);
  setColor(255, 255, 255);
  drawText(score, 3, 1);
  drawImage(g.ballImage, 9, 22, 0);
  drawText(lives, 20, 14);
  drawText(level, levelX, 1);
  setColor(255, 230, 60);
  drawText(force, 572, 14);
  setColor(255, 255, 255);
  playerHooks().drawHudCorner();

  setColor(before.red, before.green, before.blue);
  setBlend(before.blend);
  setRotation(before.rotation);
  setScale(before.scaleX, before.scaleY);
  setAlpha(g.force / 9.0f);
}

}  // namespace

void drawHud() {
  GameState& g = game();
  if (comfortOptions().highContrastHud) {
    drawHighContrastHud(g);
  } else {
    drawPlainHud(g);
  }
  // Regrows per frame, not per second.
  g.force = g.force + 0.01f;
  if (g.force > 9.0f) g.force = 9.0f;
}

void drawGameOver() {
  GameState& g = game();
  setBlend(kBlendAlpha);
  setColor(g.bgRed, g.bgGreen, g.bgBlue);
  drawImage(g.backgroundImage, 320, 240, 0);
  setColor(255, 255, 255);
  drawText("Game Over ", 278, 240);
  // While a name is typed the program says what its keys do instead.
  if (!playerHooks().keysTaken()) drawText("Press ESC To End ", 250, 260);
  playerHooks().drawGameOver();
  flip(0);
}

}  // namespace bf
