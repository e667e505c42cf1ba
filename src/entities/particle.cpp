#include "entities/particle.h"

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {

std::shared_ptr<Particle> Particle::create(float x, float y, int kind, int rotation) {
  auto particle = std::make_shared<Particle>();
  const float direction = randomReal(0.0f, 360.0f);
  particle->x = x;
  particle->y = y;
  particle->kind = kind;
  particle->rotation = rotation;
  particle->vx = cosDeg(direction) * 0.2f;
  particle->vy = sinDeg(direction) * 0.2f;
  particle->addTo(game().particleList);
  return particle;
}

namespace {

// The picture a piece of debris shows; 0 (nothing) for hidden bricks and
// unknown codes.
int debrisPicture(const GameState& g, int kind) {
  switch (kind) {
    case 1: return g.brickImage1;
    case 2: return g.brickImage2;
    case 3: return g.brickImage3;
    case 4: return g.brickImage4;
    case kBrickExplosive: return g.animBrickImage;
    default:
      return kind == kBrickHardWritten || (kind >= 8 && kind <= 30) ? g.unbreakableImage : 0;
  }
}

}  // namespace

void Particle::update() {
  GameState& g = game();
  // Gravity pulls on one frame in eleven, whatever the frame's length.
  if (g.frameCounter == 0) vy += 0.15f;
  x += vx * 260.0f * g.frameDelta;
  y += vy * 260.0f * g.frameDelta;
  // Gone at the left, right and bottom edges; debris thrown over the top falls back.
  if (x < 0.0f || x >= 640.0f || y >= 480.0f) {
    remove();
    return;
  }
  // Whole degrees: the sum is truncated toward zero every frame.
  rotation = int(float(rotation) + 260.0f * g.frameDelta);
  setRotation(float(rotation));
  setAlpha(0.35f * shownSceneAlpha(g));
  if (const int picture = debrisPicture(g, kind); picture != 0) drawImage(picture, x, y, 0);
}

}  // namespace bf
