// Every game-wide variable and container of the game, under its own name and
// with its start value. There is one instance, reached through game().
#pragma once

#include <cstdint>
#include <memory>

#include "state/brick_field.h"
#include "state/family_bases.h"
#include "support/stopwatch.h"

namespace bf {

struct GameState {
  // Frame timing.
  float frameDelta = 0.0f;
  int32_t lastFrameMs = 0;
  int32_t frameCounter = 0;

  // Player, level and loop control.
  int32_t paddleX = 0;
  int32_t score = 0;
  int32_t lives = 3;
  int32_t level = 0;
  int32_t ballCount = 0;
  int32_t bricksLeft = 0;
  int32_t exitFrameLoop = 0;
  int32_t levelCleared = 0;
  int32_t paused = 0;
  float sceneAlpha = 0.0f;
  float paddleScale = 0.0f;
  float ballSpeedFactor = 0.0f;
  int32_t speedSteps = 0;
  float force = 0.0f;

  // Effect flags.
  int32_t greenBallActive = 0;
  int32_t explosiveBallActive = 0;
  int32_t magnetActive = 0;
  int32_t rotatingActive = 0;
  int32_t deathActive = 0;
  int32_t invisibleActive = 0;

  // The level's music, tint and brick looks.
  int32_t musicChoice = 0;
  int32_t bgRed = 0, bgGreen = 0, bgBlue = 0;
  int32_t brickNumber1 = 0, brickNumber2 = 0, brickNumber3 = 0, brickNumber4 = 0;
  int32_t brickImage1 = 0, brickImage2 = 0, brickImage3 = 0, brickImage4 = 0;

  // Explosive-brick pulse.
  int32_t pulseLastMs = 0;
  int32_t pulseLevel = 0;
  int32_t pulseFalling = 0;

  // Working values of the ball, explosions and the fall-down effect.
  int32_t ballCol = 0, ballRow = 0;
  int32_t lastBallX = 0, lastBallY = 0, lastBallAngle = 0;
  int32_t explosionOriginCol = 0, explosionOriginRow = 0;
  int32_t fallColumnCount = 0, fallBestCount = 0, fallBestColumn = 0;

  // Working values of level generation.
  int32_t levelMix = 0;
  int32_t bandCode = 0, bandRow = 0, bandRowLimit = 0, bandType = 0;
  int32_t columnPair = 0, columnPairIndex = 0, columnShift = 0;
  int32_t motifNumber = 0, frameNumber = 0, motifPlacement = 0, placementVariant = 0;

  // The brick field, indexed [x][y].
  BrickGrid brickGrid{};
  BrickGrid patternGrid{};
  MotifGrid motifGrid{};
  AngleGrid brickAngle{};

  // The entity lists.
  ObjectList<ParticleBase> particleList;
  ObjectList<CapsuleBase> capsuleList;
  ObjectList<BallBase> ballList;
  ObjectList<TrailBase> trailList;

  // Effect and warp timers (created at start-up).
  Stopwatch ballEffectStopwatch;
  Stopwatch rotatingStopwatch;
  Stopwatch deathStopwatch;
  Stopwatch warpStopwatch;

  // Pictures loaded at start-up.
  int32_t backgroundImage = 0, paddleImage = 0, rpaddleImage = 0, ballImage = 0;
  int32_t unbreakableImage = 0, animBrickImage = 0, circleImage = 0;
  int32_t greenBallImage = 0, expBallImage = 0, invisibleImage = 0, slowBallImage = 0;
  int32_t fastBallImage = 0, extraLifeImage = 0, fallDownImage = 0, magnetImage = 0;
  int32_t growPadImage = 0, shrinkPadImage = 0, rotatingImage = 0, multiBallImage = 0;
  int32_t deathImage = 0, scoreUpImage = 0, randomImage = 0, eightBallImage = 0;
  int32_t mblurImage = 0, warpLevelImage = 0;

  // Samples and the current level's music.
  int32_t popSample = 0, explosionSample = 0, brokenSample = 0, powerSample = 0;
  int32_t song = 0;

  // This game's seed: from the command line, else the clock at start-up and at
  // each play again. Shown so that a game can be shared; neither dumped nor hashed.
  int64_t seed = 0;
  // 1 in a fair game: each level's start draws from a generator of that level's
  // own (see LevelDraws), so every player of the seed meets the same levels.
  int32_t fairGame = 0;
};

// The one game state.
GameState& game();
// Replaces it by a fresh one with every start value (tests, and a new run).
void resetGame();
// Puts `other` in place of the one state and hands back the state it replaces
// (still at its address): a game watched in the middle of another runs on a
// state of its own, and the other comes back untouched.
std::unique_ptr<GameState> swapGameState(std::unique_ptr<GameState> other);

}  // namespace bf
