// A power-up capsule: a CapsuleBase in capsuleList that sways down the screen.
#pragma once

#include <memory>

#include "entities/capsule_effects.h"
#include "state/family_bases.h"

namespace bf {

class Capsule : public CapsuleBase {
 public:
  // A capsule of `kind` at (x, y): draws swayOffset = randomInt(50, 80), then
  // fallSpeed = randomReal(0.4, 0.8); appends it to capsuleList.
  static std::shared_ptr<Capsule> create(float x, float y, int kind);
  // One frame of this capsule: leaving below the screen (still moving, drawn and
  // catchable in that update), the sway and fall, drawing, and the catch by
  // the paddle with its points and effect.
  void update() override;

  float y = 0.0f;
  float x = 0.0f;
  int swayOffset = 0;
  float swayPhase = 0.0f;
  int kind = 0;
  float fallSpeed = 0.0f;
};

}  // namespace bf
