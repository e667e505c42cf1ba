#include "entities/trail.h"

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

std::shared_ptr<Trail> Trail::create(float x, float y, int red, int green, int blue) {
  auto trail = std::make_shared<Trail>();
  trail->x = x;
  trail->y = y;
  trail->red = red;
  trail->green = green;
  trail->blue = blue;
  trail->life = randomReal(0.8f, 1.0f);
  trail->addTo(game().trailList);
  return trail;
}

void Trail::update() {
  GameState& g = game();
  life -= 3.9f * g.frameDelta;
  // A faded sprite still draws this once, at an alpha that counts as 0.
  if (life < 0.0f) remove();

  setBlend(kBlendLight);
  setAlpha(life / 4.0f * shownSceneAlpha(g));
  setColor(red, green, blue);
  setScale(0.27f, 0.27f);
  // Sprites down at the paddle are kept but never shown.
  if (y < 470.0f) drawImage(g.circleImage, x, y, 0);

  setBlend(kBlendAlpha);
  setAlpha(1.0f);
  setColor(255, 255, 255);
  setScale(1.0f, 1.0f);
}

}  // namespace bf
