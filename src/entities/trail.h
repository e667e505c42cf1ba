// A trail sprite: a fading, additively blended dot a flying ball leaves behind.
#pragma once

#include <memory>

#include "state/family_bases.h"

namespace bf {

class Trail : public TrailBase {
 public:
  // A sprite at (x, y) in the given colour with life randomReal(0.8, 1.0),
  // appended to trailList.
  static std::shared_ptr<Trail> create(float x, float y, int red, int green, int blue);
  // Fades by 3.9 a second, removes itself below 0, draws a small light circle
  // (not at y 470 or below) and puts the drawing state back.
  void update() override;

  float x = 0.0f;
  float y = 0.0f;
  float life = 0.0f;
  int red = 0;
  int green = 0;
  int blue = 0;
};

}  // namespace bf
