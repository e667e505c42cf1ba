// A debris particle: a copy of a destroyed brick's picture that flies off.
#pragma once

#include <memory>

#include "state/family_bases.h"

namespace bf {

class Particle : public ParticleBase {
 public:
  // Debris of brick `kind` at (x, y), turned `rotation` degrees, flying off in a
  // direction randomReal(0, 360) at 0.2 x 260 pixels a second; appended to particleList.
  static std::shared_ptr<Particle> create(float x, float y, int kind, int rotation);
  // One frame of this particle (flight, spin and drawing: not built yet).
  void update() override;

  float x = 0.0f;
  float y = 0.0f;
  float vx = 0.0f;
  float vy = 0.0f;
  int rotation = 0;
  int kind = 0;
};

}  // namespace bf
