#include "entities/capsule_effects.h"

#include "entities/ball.h"
#include "entities/brick_hits.h"
#include "entities/particle.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kMostLives = 99;
constexpr float kLargestPaddle = 1.9f;
constexpr float kSmallestPaddle = 0.7f;

void play(int sample) { FSOUND_PlaySound(-1, sample); }

// The kind a random capsule acts as: 1..16, never death, and exp_ball for
// invisible once that effect is already on.
int drawRandomKind() {
  const GameState& g = game();
  int k = int(randomReal(1.0f, 17.0f));
  if (g.invisibleActive == 1 && k == kCapsuleInvisible) k = kCapsuleExpBall;
  if (k == kCapsuleDeath) k = kCapsuleGreenBall;
  return k;
}

}  // namespace

int capsulePicture(int kind) {
  const GameState& g = game();
  switch (kind) {
    case kCapsuleGreenBall: return g.greenBallImage;
    case kCapsuleExpBall: return g.expBallImage;
    case kCapsuleInvisible: return g.invisibleImage;
    case kCapsuleSlowBall: return g.slowBallImage;
    case kCapsuleFastBall: return g.fastBallImage;
    case kCapsuleExtraLife: return g.extraLifeImage;
    case kCapsuleFallDown: return g.fallDownImage;
    case kCapsuleMagnet: return g.magnetImage;
    case kCapsuleGrowPad: return g.growPadImage;
    case kCapsuleShrinkPad: return g.shrinkPadImage;
    case kCapsuleRotating: return g.rotatingImage;
    case kCapsuleMultiBall: return g.multiBallImage;
    case kCapsuleDeath: return g.deathImage;
    case kCapsuleScoreUp: return g.scoreUpImage;
    case kCapsuleRandom: return g.randomImage;
    case kCapsuleEightBall: return g.eightBallImage;
    case kCapsuleMblur: return g.mblurImage;
    case kCapsuleWarpLevel: return g.warpLevelImage;
    default: return 0;
  }
}

void applyCapsule(int kind) {
  GameState& g = game();
  if (kind == kCapsuleRandom) kind = drawRandomKind();

  switch (kind) {
    case kCapsuleGreenBall:
      play(g.powerSample);
      g.greenBallActive = 1;
      g.explosiveBallActive = 0;
      restartStopwatch(g.ballEffectStopwatch);
      break;
    case kCapsuleExpBall:
      play(g.powerSample);
      g.explosiveBallActive = 1;
      g.greenBallActive = 0;
      restartStopwatch(g.ballEffectStopwatch);
      break;
    case kCapsuleInvisible:
      // Heard only when the hidden bricks were not already revealed.
      if (g.invisibleActive == 0) play(g.brokenSample);
      g.invisibleActive = 1;
      break;
    case kCapsuleSlowBall:
      // Unequal steps: a slow and a fast catch leave the balls 0.10 faster.
      play(g.powerSample);
      if (g.speedSteps > -2) {
        g.ballSpeedFactor -= 0.15f;
        g.speedSteps -= 1;
      }
      break;
    case kCapsuleFastBall:
      play(g.powerSample);
      if (g.speedSteps < 3) {
        g.ballSpeedFactor += 0.25f;
        g.speedSteps += 1;
      }
      break;
    case kCapsuleExtraLife:
      play(g.powerSample);
      g.lives += 1;
      if (g.lives > kMostLives) g.lives = kMostLives;
      break;
    case kCapsuleFallDown:
      play(g.brokenSample);
      clearFullestColumn();
      break;
    case kCapsuleMagnet:
      play(g.powerSample);
      g.magnetActive = 1;
      break;
    case kCapsuleGrowPad:
      play(g.powerSample);
      g.paddleScale += 0.3f;
      if (g.paddleScale > kLargestPaddle) g.paddleScale = kLargestPaddle;
      break;
    case kCapsuleShrinkPad:
      play(g.powerSample);
      g.paddleScale -= 0.3f;
      if (g.paddleScale < kSmallestPaddle) g.paddleScale = kSmallestPaddle;
      g.magnetActive = 0;
      break;
    case kCapsuleRotating:
      play(g.powerSample);
      g.rotatingActive = 1;
      restartStopwatch(g.rotatingStopwatch);
      break;
    case kCapsuleMultiBall:
      play(g.brokenSample);
      Ball::create(float(g.lastBallX), float(g.lastBallY), 0, g.lastBallAngle + 25);
      Ball::create(float(g.lastBallX), float(g.lastBallY), 0, g.lastBallAngle - 25);
      break;
    case kCapsuleDeath:
      play(g.powerSample);
      g.deathActive = 1;
      restartStopwatch(g.deathStopwatch);
      break;
    case kCapsuleScoreUp:
      play(g.powerSample);
      g.score += 1800;
      break;
    case kCapsuleEightBall:
      // With the ball they start from, eight directions 45 degrees apart.
      play(g.brokenSample);
      for (int k = 1; k <= 7; ++k)
        Ball::create(float(g.lastBallX), float(g.lastBallY), 0, g.lastBallAngle + 45 * k);
      break;
    case kCapsuleMblur:
      play(g.powerSample);
      g.sceneAlpha = 0.1f;
      break;
    case kCapsuleWarpLevel:
      // The frame loop ends the level at the end of this frame.
      play(g.powerSample);
      g.bricksLeft = 0;
      break;
    default:
      // A random capsule that drew 15 gives only its points.
      break;
  }
}

void clearFullestColumn() {
  GameState& g = game();
  g.fallBestCount = 0;
  for (int c = 0; c < kPlayedCells; ++c) {
    g.fallColumnCount = 0;
    for (int r = 1; r <= 19; ++r)
      if (g.brickGrid[c][r] != kBrickEmpty) g.fallColumnCount += 1;
    // Strictly more: a tie goes to the lowest column.
    if (g.fallColumnCount > g.fallBestCount) {
      g.fallBestCount = g.fallColumnCount;
      g.fallBestColumn = c;
    }
  }

  // Row 19 counts toward the choice but is not cleared.
  const int c = g.fallBestColumn;
  for (int r = 1; r <= 18; ++r) {
    int& code = g.brickGrid[c][r];
    if (code == kBrickExplosive) {
      g.explosionOriginCol = c;
      g.explosionOriginRow = r;
      explodeBrick(c, r);
    } else if (code != kBrickEmpty) {
      // Any other brick, hidden and hard ones included, falls as debris: no points.
      Particle::create(float(cellCentreX(c)), float(cellCentreY(r)), code,
                       int(g.brickAngle[c][r]));
      code = kBrickEmpty;
      rollCapsuleDrop(c, r);
    }
  }
}

}  // namespace bf
