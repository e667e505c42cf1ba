// Level loading: the band generator and loadLevel, which mixes it with the
// pattern routine, may lay the tilt fan, moves the field down a row and turns
// written hard bricks into their playing kind.
#pragma once

#include "levels/level_patterns.h"

namespace bf {

// Bands of bricks from row 1 down, then 1..4 mirrored column pairs, into
// brickGrid (expected empty in rows 0..19). Leaves bandRow at 0.
void makeBandLevel(const Draw& draw);
void makeBandLevel();

// Builds the new level into brickGrid and brickAngle (both expected all zero).
void loadLevel(const Draw& draw);
void loadLevel();

}  // namespace bf
