// The symbols printed on the capsules, as coloured shape layers centred on (20, 10).
#pragma once

#include <string>
#include <vector>

#include "art/raster.h"

namespace assetgen {

struct IconLayer {
  Shape shape;
  Shader shader;
};

// The layers of one capsule's symbol, bottom first; empty for an unknown name.
std::vector<IconLayer> capsuleIcon(const std::string& name);
// A lit sphere of the given colour, for balls drawn inside icons.
Shader sphereShader(Vec2 centre, float radius, Color base);

}  // namespace assetgen
