// The ball: a BallBase in ballList that waits on the paddle or flies.
#pragma once

#include <memory>

#include "state/family_bases.h"

namespace bf {

class Ball : public BallBase {
 public:
  // A ball at (x, y) heading `angle` degrees; serving 0 puts it in play at once.
  // Adds 1 to ballCount and appends it to ballList.
  static std::shared_ptr<Ball> create(float x, float y, int serving, int angle);
  // One frame of this ball: the serve click, resting on the paddle, paddle
  // contact and the magnet, walls, steering, the two half-step moves with their
  // brick sweeps, loss at the bottom, drawing and the trail.
  void update() override;

  // Moves the ball one frame's step along its direction (both axes), as the
  // brick sweep does after a strike.
  void stepOn();

  float x = 0.0f;
  float y = 0.0f;
  float angle = 0.0f;
  int serving = 0;
  int launched = 0;
  int held = 0;
  int holdOffsetTaken = 0;
  int holdOffset = 0;
};

}  // namespace bf
