#include "entities/capsule.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace bf {

std::shared_ptr<Capsule> Capsule::create(float x, float y, int kind) {
  auto capsule = std::make_shared<Capsule>();
  capsule->x = x;
  capsule->y = y;
  capsule->kind = kind;
  capsule->swayOffset = randomInt(50, 80);
  capsule->fallSpeed = randomReal(0.4f, 0.8f);
  capsule->swayPhase = 0.0f;
  capsule->addTo(game().capsuleList);
  return capsule;
}

void Capsule::update() {
  // Not built yet: the fall and sway, the drawing, the catch by the paddle and
  // the power-up effects come with the capsule rules. Until then a capsule
  // stays in capsuleList where it was created, unseen.
}

}  // namespace bf
