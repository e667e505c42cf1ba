// Drawing the brick field: shadows, bricks, the explosive bricks' shared pulse,
// hidden bricks revealed by the invisible effect, and the count of bricks left.
#pragma once

namespace bf {

// Draws every brick of columns and rows 0..19 and recounts bricksLeft (kinds
// 1..4 and 6). Expects scale 1; leaves alpha blending, white, alpha sceneAlpha
// and rotation 0.
void drawBrickField();

}  // namespace bf
