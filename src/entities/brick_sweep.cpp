#include "entities/brick_sweep.h"

#include <algorithm>

#include "entities/ball.h"
#include "entities/brick_hits.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

bool isHardBrick(int kind) { return kind >= 8 && kind <= 30; }

}  // namespace

void sweepBricks(Ball& ball, SweepAxis axis) {
  GameState& g = game();
  g.ballCol = int(ball.x / 32.0f);
  g.ballRow = int(ball.y / 16.0f);
  // Past the right wall or down among the lowest rows nothing is tested.
  if (g.ballCol >= 20 || g.ballRow >= 19) return;

  // The window is fixed before any strike moves the ball.
  const int firstCol = std::max(g.ballCol - 1, 0);
  const int lastCol = g.ballCol + 1;
  const int firstRow = std::max(g.ballRow - 1, 0);
  const int lastRow = g.ballRow + 1;

  for (int col = firstCol; col <= lastCol; ++col) {
    for (int row = firstRow; row <= lastRow; ++row) {
      if (g.brickGrid[col][row] == kBrickEmpty) continue;
      // Every brick has the shape of look 1, turned with its cell.
      if (!imagesOverlap(g.ballImage, int(ball.x), int(ball.y), 0, 0.0f, 1.0f, 1.0f,
                         g.brickImage1, cellCentreX(col), cellCentreY(row), 0,
                         g.brickAngle[col][row], 1.0f, 1.0f))
        continue;

      hitBrick(col, row);
      // The green ball passes through whatever the strike broke and bounces
      // only off a hard brick that is still there.
      if (g.greenBallActive == 0 || isHardBrick(g.brickGrid[col][row]))
        ball.angle = axis == SweepAxis::X ? 180.0f - ball.angle : -ball.angle;
      ball.stepOn();
      break;  // at most one brick per column
    }
  }
}

}  // namespace bf
