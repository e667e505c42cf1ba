#include "entities/ball.h"
#include "entities/capsule.h"
#include "game/frame_steps.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

void loseLife() {
  GameState& g = game();
  g.lives -= 1;
  g.greenBallActive = 0;
  g.explosiveBallActive = 0;
  g.speedSteps = 0;
  g.magnetActive = 0;
  g.ballSpeedFactor = 1.0f;
  g.deathActive = 0;
  g.force = 9.0f;
  g.sceneAlpha = 1.0f;
  g.rotatingActive = 0;
  restartStopwatch(g.rotatingStopwatch);
  restartStopwatch(g.deathStopwatch);
  restartStopwatch(g.warpStopwatch);
  g.paddleScale = 1.3f;
  // Particles keep falling.
  g.capsuleList.clear();
  g.ballList.clear();
  g.trailList.clear();
  moveMouse(320, 240);
  // Also with no lives left; that ball is then never updated.
  Ball::create(320.0f, 462.0f, 1, 45);
}

void checkEffectTimers() {
  GameState& g = game();
  if ((g.greenBallActive == 1 || g.explosiveBallActive == 1) &&
      float(g.ballEffectStopwatch.ms()) > 14000.0f / g.ballSpeedFactor) {
    g.greenBallActive = 0;
    g.explosiveBallActive = 0;
  }
  if (g.rotatingActive == 1 && g.rotatingStopwatch.ms() > 12000) g.rotatingActive = 0;
  if (g.deathActive == 1 && g.deathStopwatch.ms() > 3500) g.deathActive = 0;
}

void checkWarpDrop() {
  GameState& g = game();
  if (g.bricksLeft <= 10 && g.warpStopwatch.ms() > 10000) {
    restartStopwatch(g.warpStopwatch);
    // A drop that comes due while the game is paused (the frame that pauses
    // it included) starts its fresh timer frozen, in step with the other three,
    // so that the next toggle resumes it instead of freezing it for good.
    if (g.paused == 1) g.warpStopwatch.pause(1);
    Capsule::create(float(randomInt(64, 576)), 32.0f, kCapsuleWarpLevel);
  }
}

}  // namespace bf
