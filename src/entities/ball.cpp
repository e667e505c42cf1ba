#include "entities/ball.h"

#include "game/game_state.h"
#include "platform/platform.h"

namespace bf {

namespace {
// Height at which a ball rests or is held on the paddle.
constexpr float kRestingY = 462.0f;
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

void Ball::update() {
  GameState& g = game();

  // Not yet built: the serve click (mouseHit(1)), paddle contact, the magnet
  // hold, free flight with walls, steering and brick sweeps, and the loss at
  // the bottom. They come with the ball's flight rules; until then a launched
  // ball stays where it is.

  // A ball waiting to be served rides on the paddle's centre.
  if (launched == 0) {
    x = float(g.paddleX);
    y = kRestingY;
  }

  // Plain look: drawn with whatever drawing state the frame left.
  drawImage(g.ballImage, x, y, 0);

  // Where the balls of a multi-ball or 8-ball capsule will appear.
  g.lastBallX = int(x);
  g.lastBallY = int(y);
  g.lastBallAngle = int(angle);
}

}  // namespace bf
