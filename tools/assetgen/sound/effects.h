// The four sound effects as mono 44.1 kHz samples in -1..1, peaking near -3 dBFS.
#pragma once

#include <vector>

namespace assetgen {

// A short, soft click-pop (~80 ms) for bounces and weakened bricks.
std::vector<float> synthPop();
// Glassy breaking of a brick (~260 ms).
std::vector<float> synthBroken();
// A noise burst over a low boom (~700 ms).
std::vector<float> synthExplosion();
// A rising four-note chime (~350 ms) for a caught power-up.
std::vector<float> synthPower();

}  // namespace assetgen
