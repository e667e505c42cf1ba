#include "entities/capsule.h"

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

std::shared_ptr<Capsule> Capsule::create(float x, float y, int kind) {
  auto capsule = std::make_shared<Capsule>();
  capsule->x = x;
  capsule->y = y;
  capsule->kind = kind;
  capsule->swayOffset = randomInt(50, 80);
  capsule->fallSpeed = randomReal(0.4f, 0.8f);
  capsule->swayPhase = 0.0f;
  capsule->addTo(game().capsuleList);
  return capsule;
}

void Capsule::update() {
  GameState& g = game();
  // Removed once below the screen, yet this update still runs to the end.
  if (y > 480.0f) remove();
  // An invisible capsule still falling once the effect is on turns green.
  if (g.invisibleActive == 1 && kind == kCapsuleInvisible) kind = kCapsuleGreenBall;

  // The sway advances per update, the fall per second.
  swayPhase += 2.0f;
  if (swayPhase > 360.0f) swayPhase = 0.0f;
  y += fallSpeed * 260.0f * g.frameDelta;
  x += sinDeg(swayPhase + float(swayOffset)) * 0.3f * fallSpeed * 260.0f * g.frameDelta;

  // Drawn with the state the frame loop set before the capsule pass.
  if (const int picture = capsulePicture(kind); picture != 0) drawImage(picture, x, y, 0);
  if (comfortOptions().capsuleMarks) drawCapsuleMark(kind, x, y);

  // Every capsule is caught with the green_ball outline against the paddle as drawn.
  if (g.deathActive != 0) return;
  if (!imagesOverlap(g.greenBallImage, int(x), int(y), 0, 0.0f, 1.0f, 1.0f, g.paddleImage,
                     g.paddleX, 473, 0, 0.0f, g.paddleScale, 1.0f))
    return;
  // Removing twice is harmless: a link already out of its list stays out.
  remove();
  g.score += 200;
  applyCapsule(kind);
}

}  // namespace bf
