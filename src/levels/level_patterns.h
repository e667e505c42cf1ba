// The pattern routine: a random frame and motif written into the brick field.
#pragma once

#include <functional>

namespace bf {

// Where the level routines take their random integers from: randomInt in the
// game, a fixed sequence in tests.
using Draw = std::function<int(int, int)>;

// Draws motifNumber, frameNumber, motifPlacement and placementVariant (in that
// order), writes the frame, fills motifGrid and copies the motif into brickGrid.
// Touches only the cells the frame and placement cover.
void makePatternLevel(const Draw& draw);
void makePatternLevel();

}  // namespace bf
