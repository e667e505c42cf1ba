// A power-up capsule: a CapsuleBase in capsuleList that sways down the screen.
#pragma once

#include <memory>

#include "entities/family_bases.h"

namespace bf {

// The warp capsule, dropped by the frame loop while few bricks are left.
constexpr int kCapsuleWarpLevel = 50;

class Capsule : public CapsuleBase {
 public:
  // A capsule of `kind` at (x, y): draws swayOffset = randomInt(50, 80), then
  // fallSpeed = randomReal(0.4, 0.8); appends it to capsuleList.
  static std::shared_ptr<Capsule> create(float x, float y, int kind);
  // One frame of this capsule (falling, drawing and the catch: not built yet).
  void update() override;

  float y = 0.0f;
  float x = 0.0f;
  int swayOffset = 0;
  float swayPhase = 0.0f;
  int kind = 0;
  float fallSpeed = 0.0f;
};

}  // namespace bf
