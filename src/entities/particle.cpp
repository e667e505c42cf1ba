#include "entities/particle.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace bf {

std::shared_ptr<Particle> Particle::create(float x, float y, int kind, int rotation) {
  auto particle = std::make_shared<Particle>();
  const float direction = randomReal(0.0f, 360.0f);
  particle->x = x;
  particle->y = y;
  particle->kind = kind;
  particle->rotation = rotation;
  particle->vx = cosDeg(direction) * 0.2f;
  particle->vy = sinDeg(direction) * 0.2f;
  particle->addTo(game().particleList);
  return particle;
}

void Particle::update() {
  // Not built yet: gravity, flight, leaving the screen, spin and drawing come
  // with the debris rules. Until then a particle stays where it was created, unseen.
}

}  // namespace bf
