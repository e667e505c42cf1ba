#include "entities/brick_field_drawing.h"

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

bool castsShadow(int kind) { return kind >= 1 && kind <= 30 && kind != kBrickHidden; }

// Steps the shared glow of the explosive bricks once more than 28 ms have passed.
void stepPulse(GameState& g) {
  if (milliseconds() - g.pulseLastMs <= 28) return;
  g.pulseLevel += g.pulseFalling == 0 ? 1 : -1;
  if (g.pulseLevel > 100 || g.pulseLevel < 0) g.pulseFalling = 1 - g.pulseFalling;
  g.pulseLastMs = milliseconds();
}

void drawExplosiveBrick(GameState& g, float x, float y) {
  stepPulse(g);
  const int brightness = g.pulseLevel + 155;
  setColor(brightness, brightness, brightness);
  setBlend(kBlendLight);
  drawImage(g.animBrickImage, x, y, 0);
  setBlend(kBlendAlpha);
  setAlpha(0.7f * shownSceneAlpha(g));
  drawImage(g.animBrickImage, x, y, 0);
  setAlpha(1.0f * shownSceneAlpha(g));
  setColor(255, 255, 255);
}

}  // namespace

void drawBrickField() {
  GameState& g = game();
  g.bricksLeft = 0;
  setBlend(kBlendAlpha);

  // Every shadow has the shape of brick look 1, offset 10 right and 8 down,
  // in half-transparent black. Each picture is drawn turned by its cell's
  // angle; the rotation goes back to 0 once the whole field is drawn.
  setColor(0, 0, 0);
  setAlpha(0.5f * shownSceneAlpha(g));
  for (int x = 0; x < kPlayedCells; ++x) {
    for (int y = 0; y < kPlayedCells; ++y) {
      if (!castsShadow(g.brickGrid[x][y])) continue;
      setRotation(g.brickAngle[x][y]);
      drawImage(g.brickImage1, float(32 * x + 26), float(16 * y + 16), 0);
    }
  }

  setColor(255, 255, 255);
  setAlpha(shownSceneAlpha(g));

  for (int x = 0; x < kPlayedCells; ++x) {
    for (int y = 0; y < kPlayedCells; ++y) {
      int& kind = g.brickGrid[x][y];
      if (kind == kBrickEmpty) continue;
      if (kind != kBrickHardWritten && kind < kBrickHidden) g.bricksLeft += 1;
      setRotation(g.brickAngle[x][y]);
      const float cx = float(cellCentreX(x));
      const float cy = float(cellCentreY(y));
      switch (kind) {
        case 1: drawImage(g.brickImage1, cx, cy, 0); break;
        case 2: drawImage(g.brickImage2, cx, cy, 0); break;
        case 3: drawImage(g.brickImage3, cx, cy, 0); break;
        case 4: drawImage(g.brickImage4, cx, cy, 0); break;
        case kBrickExplosive: drawExplosiveBrick(g, cx, cy); break;
        case kBrickHidden:
          // Revealed: an ordinary brick from the next frame on.
          if (g.invisibleActive == 1) kind = 1;
          break;
        default:
          if (kind == kBrickHardWritten || (kind >= 8 && kind <= 30))
            drawImage(g.unbreakableImage, cx, cy, 0);
          break;
      }
    }
  }
  setRotation(0.0f);
}

}  // namespace bf
