#include "entities/ball.h"

#include <cmath>

#include "entities/brick_sweep.h"
#include "entities/trail.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace bf {

namespace {
// Height at which a ball rests or is held on the paddle.
constexpr float kRestingY = 462.0f;
// The paddle's centre line, where the contact test places the paddle.
constexpr int kPaddleY = 473;
// Deflection from vertical at the paddle's ends, and the paddle's half-width at scale 1.
constexpr float kEndDeflection = 52.0f;
constexpr float kPaddleHalfWidth = 52.0f;
// The first paddle contact of a served ball sends it up and to the right.
constexpr float kServeAngle = 60.0f;
constexpr float kTopWall = 5.0f;
constexpr float kLeftWall = 5.0f;
constexpr float kRightWall = 634.0f;
constexpr float kLossLine = 475.0f;
// Pixels per second at speed factor 1.
constexpr double kSpeed = 260.0;

struct Look {
  int red, green, blue;
};
constexpr Look kPlainTrail{155, 155, 155};
constexpr Look kGreenGlow{100, 255, 100};
constexpr Look kExplosiveGlow{255, 120, 20};

// One frame's move along x and y at the ball's speed, formed in double precision.
double stepX(const GameState& g, float angle) {
  return double(cosDeg(angle)) * double(g.ballSpeedFactor) * kSpeed * double(g.frameDelta);
}
double stepY(const GameState& g, float angle) {
  return double(sinDeg(angle)) * double(g.ballSpeedFactor) * kSpeed * double(g.frameDelta);
}

}  // namespace

std::shared_ptr<Ball> Ball::create(float x, float y, int serving, int angle) {
  auto ball = std::make_shared<Ball>();
  ball->x = x;
  ball->y = y;
  ball->serving = serving;
  ball->angle = float(angle);
  if (serving == 0) ball->launched = 1;
  GameState& g = game();
  g.ballCount += 1;
  ball->addTo(g.ballList);
  return ball;
}

void Ball::stepOn() {
  const GameState& g = game();
  x = float(double(x) + stepX(g, angle));
  y = float(double(y) - stepY(g, angle));
}

void Ball::update() {
  GameState& g = game();

  // Every ball reads the serve click, launched or not; with no lives left the
  // click is not even read.
  if (g.lives > 0 && mouseHit(kMouseLeft) != 0) launched = 1;

  if (launched == 0) {
    // A ball waiting to be served rides on the paddle's centre.
    x = float(g.paddleX);
    y = kRestingY;
  } else {
    // The contact test always uses the plain paddle's shape, also while the
    // magnet picture shows; the death effect lets balls through.
    if (g.deathActive == 0 &&
        imagesOverlap(g.ballImage, int(x), int(y), 0, 0.0f, 1.0f, 1.0f, g.paddleImage,
                      g.paddleX, kPaddleY, 0, 0.0f, g.paddleScale, 1.0f)) {
      // Straight up from the centre, 52 degrees off vertical at the ends.
      const float t = (x - float(g.paddleX)) / (kPaddleHalfWidth * g.paddleScale);
      angle = 180.0f - (t * kEndDeflection + 90.0f);
      if (serving == 1) {
        angle = kServeAngle;
        serving = 0;
      }
      if (g.magnetActive != 1) FSOUND_PlaySound(-1, g.popSample);
      held = g.magnetActive == 1 ? 1 : 0;
      if (held == 1 && holdOffsetTaken == 0) {
        holdOffset = int(x - float(g.paddleX));
        holdOffsetTaken = 1;
      }
    }

    if (held == 1) {
      // The magnet holds the ball where it landed, riding with the paddle;
      // the left button lets it go in this same update.
      x = float(g.paddleX + holdOffset);
      y = kRestingY;
      if (mouseDown(kMouseLeft) != 0) held = 0;
    }

    if (held == 0) {
      holdOffsetTaken = 0;

      // Walls act before the move, so a ball may be drawn up to one step past them.
      if (y <= kTopWall) {
        y = kTopWall;
        angle = -angle;
        FSOUND_PlaySound(-1, g.popSample);
      }
      if (x >= kRightWall) {
        x = kRightWall;
        angle = 180.0f - angle;
        FSOUND_PlaySound(-1, g.popSample);
      }
      if (x <= kLeftWall) {
        x = kLeftWall;
        angle = 180.0f - angle;
        FSOUND_PlaySound(-1, g.popSample);
      }
      // A direction that is no number at all would never come back into range.
      if (!std::isfinite(angle)) angle = 0.0f;
      while (angle < 0.0f || angle >= 360.0f) {
        if (angle < 0.0f) angle += 360.0f;
        if (angle >= 360.0f) angle -= 360.0f;
      }

      // The right button bends the flight toward straight down, half a degree
      // a frame, while the shared force lasts.
      if (mouseDown(kMouseRight) != 0 && g.force >= 1.0f) {
        if (angle < 90.0f || angle > 270.0f)
          angle -= 0.5f;
        else
          angle += 0.5f;
        g.force -= 0.03f / float(g.ballCount);
      }

      // Two half-steps, each followed by its sweep: the axis of the move decides
      // which component of the direction a brick reverses.
      x = float(double(x) + stepX(g, angle));
      sweepBricks(*this, SweepAxis::X);
      y = float(double(y) - stepY(g, angle));
      sweepBricks(*this, SweepAxis::Y);
    }

    // A lost ball is still drawn in this frame.
    if (y >= kLossLine) {
      g.ballCount -= 1;
      remove();
    }
  }

  Look trail = kPlainTrail;
  if (g.greenBallActive == 1 || g.explosiveBallActive == 1) {
    // The plain ball fades in while the coloured glow fades out over the effect.
    const Look glow = g.greenBallActive == 1 ? kGreenGlow : kExplosiveGlow;
    const float r = float(g.ballEffectStopwatch.ms()) / (14000.0f / g.ballSpeedFactor);
    setAlpha(r);
    drawImage(g.ballImage, x, y, 0);
    setAlpha(1.0f - r);
    setBlend(kBlendLight);
    setColor(glow.red, glow.green, glow.blue);
    drawImage(g.ballImage, x, y, 0);
    drawImage(g.ballImage, x, y, 0);
    setBlend(kBlendAlpha);
    setColor(255, 255, 255);
    setAlpha(1.0f);
    trail = glow;
  } else {
    // Plain look: drawn with whatever drawing state the frame left.
    drawImage(g.ballImage, x, y, 0);
  }
  if (launched == 1 && held == 0) Trail::create(x, y, trail.red, trail.green, trail.blue);

  // Where the balls of a multi-ball or 8-ball capsule will appear.
  g.lastBallX = int(x);
  g.lastBallY = int(y);
  g.lastBallAngle = int(angle);
}

}  // namespace bf
