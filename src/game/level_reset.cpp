/*
 * Brings the field, effects, lists and loop flags back to their starting state, while score, lives
 * and level carry over.
 */
#include "game/frame_loop.h"
#include "game/frame_steps.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

void resetLevel() {
  GameState& g = game();
  // exitFrameLoop has to be 0 again, or the next level's first runFrame would already end its
  // loop.
  for (int32_t* value :
       {&g.bricksLeft, &g.invisibleActive, &g.ballCol, &g.ballRow, &g.explosiveBallActive,
        &g.greenBallActive, &g.exitFrameLoop, &g.paused, &g.speedSteps, &g.levelCleared,
        &g.pulseLevel, &g.rotatingActive, &g.ballCount, &g.bandRowLimit, &g.bandType,
        &g.bandCode, &g.bandRow, &g.columnPair, &g.columnPairIndex, &g.columnShift,
        &g.deathActive, &g.fallColumnCount, &g.fallBestCount, &g.fallBestColumn,
        &g.motifNumber, &g.frameNumber, &g.motifPlacement, &g.placementVariant,
        &g.magnetActive})
    *value = 0;

  restartStopwatch(g.rotatingStopwatch);
  restartStopwatch(g.deathStopwatch);
  // An old time over 10 s could drop a warp capsule at once.
  restartStopwatch(g.warpStopwatch);

  // The whole grids, margin included; patternGrid keeps its last content.
  g.brickGrid = {};
  g.brickAngle = {};
  g.motifGrid = {};

  // Debris goes too, unlike in loseLife.
  g.particleList.clear();
  g.capsuleList.clear();
  g.ballList.clear();
  g.trailList.clear();
  moveMouse(320, 240);
}

}  // namespace bf
