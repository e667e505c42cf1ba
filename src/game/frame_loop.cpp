#include "game/frame_loop.h"

#include "entities/ball.h"
#include "entities/brick_field_drawing.h"
#include "entities/capsule.h"
#include "entities/comfort_drawing.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "game/frame_steps.h"
#include "game/player_hooks.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"
#include "support/delta_clock.h"

namespace bf {
namespace {

// The paddle's centre line and the height the pointer is held at.
constexpr int kPaddleY = 473;
constexpr int kPointerY = 240;

// The scene's fade and tint as drawn: the game's own, or eased (reduce flashing).
void drawBackground(GameState& g) {
  easeShownScene(g);
  const SceneTint tint = shownSceneTint(g);
  setAlpha(shownSceneAlpha(g));
  setBlend(kBlendAlpha);
  setColor(tint.red, tint.green, tint.blue);
  drawImage(g.backgroundImage, 320, 240, 0);
  setColor(255, 255, 255);
}

// The rotating effect turns the 20 x 20 played cells; the margin stays at 0.
void turnBricks(GameState& g) {
  for (int x = 0; x < kPlayedCells; ++x)
    for (int y = 0; y < kPlayedCells; ++y) g.brickAngle[x][y] += 260.0f * g.frameDelta;
}

void drawPaddle(GameState& g) {
  setBlend(kBlendAlpha);
  setAlpha(g.deathActive == 1 ? 0.3f * shownSceneAlpha(g) : shownSceneAlpha(g));
  setScale(g.paddleScale, 1.0f);
  drawImage(g.magnetActive == 1 ? g.rpaddleImage : g.paddleImage, float(g.paddleX),
            float(kPaddleY), 0);
  setScale(1.0f, 1.0f);
  setAlpha(shownSceneAlpha(g));
}

void runPlayingSteps(GameState& g) {
  movePaddle();
  g.sceneAlpha = g.sceneAlpha + 0.13f * g.frameDelta;
  if (g.sceneAlpha > 1.0f) g.sceneAlpha = 1.0f;
  drawBackground(g);
  if (g.rotatingActive == 1) turnBricks(g);
  setAlpha(shownSceneAlpha(g));
  drawBrickField();
  setColor(255, 255, 255);
  drawHud();
  playerHooks().drawUnderPlay();
  drawPaddle(g);

  Capsule::updateAll(g.capsuleList);
  Trail::updateAll(g.trailList);
  Ball::updateAll(g.ballList);
  Particle::updateAll(g.particleList);
  if (g.ballCount <= 0) loseLife();
  playerHooks().drawNote();

  setAlpha(1.0f);
  setRotation(0.0f);
  setColor(255, 255, 255);
  flip(0);
  checkEffectTimers();
}

}  // namespace

void movePaddle() {
  GameState& g = game();
  const float left = 52.0f * g.paddleScale;
  const float right = 640.0f - 52.0f * g.paddleScale;
  if (float(mouseX()) <= left) moveMouse(int(left), kPointerY);
  if (float(mouseX()) >= right) moveMouse(int(right), kPointerY);
  g.paddleX = mouseX();
  if (float(g.paddleX) <= left) g.paddleX = int(left);
  if (float(g.paddleX) >= right) g.paddleX = int(right);
}

bool runFrame() {
  GameState& g = game();
  DeltaClock::update(g.frameDelta, g.lastFrameMs);
  FSOUND_Update();
  // Escape, a closed window or a stop signal in play may end the game first,
  // so that a score worth keeping reaches the table before leaving; the
  // next one leaves. A stop signal stays, so it leaves in the next frame.
  const bool escape = keyHit(kKeyEscape) != 0 || playerHooks().menuAsked();
  const bool quit = !escape && appQuitRequested();
  if (escape && g.lives > 0) {
    switch (playerHooks().escapeInPlay()) {
      case EscapeOutcome::ShowTable: g.lives = 0; break;
      case EscapeOutcome::CarryOn: break;
      case EscapeOutcome::Leave: g.exitFrameLoop = 1; break;
    }
  } else if (quit && g.lives > 0 && playerHooks().closeEndsGame()) {
    g.lives = 0;
    takeQuitRequest();
  } else if (escape || quit) {
    g.exitFrameLoop = 1;
  }

  if (g.paused == 0 && g.lives != 0) runPlayingSteps(g);

  checkPauseToggle();
  checkMagnetKey();
  playerHooks().keysStep();
  if (g.paused == 1) moveMouse(g.paddleX, kPointerY);
  if (g.lives == 0) {
    playerHooks().gameOverStep();
    drawGameOver();
  }
  checkWarpDrop();
  // A field emptied in the frame that took the last life does not count as
  // cleared: the game-over screen stays until Escape.
  if (g.bricksLeft == 0 && g.lives > 0) {
    g.levelCleared = 1;
    g.exitFrameLoop = 1;
  }
  endFrame(g.frameCounter);
  return g.exitFrameLoop == 0;
}

}  // namespace bf
