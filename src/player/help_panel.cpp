#include "player/help_panel.h"

#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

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

}  // namespace bf
