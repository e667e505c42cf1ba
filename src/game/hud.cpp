#include <string>

#include "game/frame_steps.h"
#include "game/player_hooks.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

void drawHud() {
  GameState& g = game();
  drawText("Score: " + std::to_string(g.score), 3, 1);
  drawImage(g.ballImage, 9, 22, 0);
  drawText("x " + std::to_string(g.lives), 20, 14);
  // The level text ends at x 636 for one- and two-digit levels.
  drawText("Level: " + std::to_string(g.level), g.level <= 9 ? 572 : 564, 1);
  playerHooks().drawHudCorner();

  // The force text fades with the force alone, not with the scene.
  setAlpha(g.force / 9.0f);
  drawText("Force: " + std::to_string(int(g.force)), 572, 14);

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
