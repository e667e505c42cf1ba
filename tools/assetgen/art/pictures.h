// Every picture the game loads, each drawn from code.
#pragma once

#include <string>
#include <vector>

#include "art/raster.h"

namespace assetgen {

// The one outline every brick picture shares (32x16, softly rounded corners).
float brickOutline(Vec2 p);
// Brick look 1..9 (gfx/bricks/N.png), each its own colour and material.
Picture drawBrick(int look);
// Riveted steel plate of the hard bricks.
Picture drawUnbreakable();
// Hazard-striped explosive brick with a hot core.
Picture drawAnimBrick();

// Chrome paddle, 104x16.
Picture drawPaddle();
// Magnet paddle: same outline, red and blue poles with a charged core.
Picture drawMagnetPaddle();
// Shiny 12x12 ball.
Picture drawBall();
// Soft white dot of the ball trail, 32x32.
Picture drawTrailDot();
// Bright, softly textured 640x480 backdrop for the multiply tint.
Picture drawBackground();

// File names (without .png) of the capsule pictures, in the game's kind order.
const std::vector<std::string>& capsuleNames();
// Glowing pill of one capsule kind, all sharing one outline.
Picture drawCapsule(const std::string& name);

}  // namespace assetgen
