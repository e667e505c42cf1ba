// The ball's brick sweep: after each half-step of a ball's move, the bricks
// around it that its picture now overlaps are struck, and the ball is
// reflected across the axis it just moved along and stepped on.
#pragma once

namespace bf {

class Ball;

// Which half-step the sweep follows; it decides the reflection.
enum class SweepAxis { X, Y };

// Scans the 3 x 3 cells around the ball (fewer at the top and left edges),
// column by column, and strikes at most one brick per column.
void sweepBricks(Ball& ball, SweepAxis axis);

}  // namespace bf
