#include "entities/brick_hits.h"

#include "entities/capsule.h"
#include "entities/particle.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace bf {
namespace {

// The lowest and highest kinds of a hard brick in a loaded field.
constexpr int kHardLowest = 8;
constexpr int kHardHighest = 30;
// Debris of a destroyed hard brick shows the hard-brick picture.
constexpr int kDebrisHard = 5;

// Debris of `kind` flying off the centre of the cell, turned like the brick.
void debris(const GameState& g, int col, int row, int kind) {
  Particle::create(float(cellCentreX(col)), float(cellCentreY(row)), kind,
                   int(g.brickAngle[col][row]));
}

void play(int sample) { FSOUND_PlaySound(-1, sample); }

}  // namespace

void hitBrick(int col, int row) {
  GameState& g = game();
  int& k = g.brickGrid[col][row];

  // The explosive ball makes every soft brick explosive; it blows at check 8.
  if (g.explosiveBallActive == 1 && k < kHardLowest && k != kBrickHardWritten) {
    debris(g, col, row, k);
    k = kBrickExplosive;
  }
  // The green ball breaks every soft brick but an explosive one at once.
  if (g.greenBallActive == 1 && k < kHardLowest && k != kBrickHardWritten &&
      k != kBrickExplosive) {
    g.score += 50;
    play(g.brokenSample);
    debris(g, col, row, k);
    k = kBrickEmpty;
    rollCapsuleDrop(col, row);
  }
  if (k == 1) {
    g.score += 50;
    play(g.brokenSample);
    debris(g, col, row, 1);
    k = kBrickEmpty;
    rollCapsuleDrop(col, row);
  }
  // Stronger bricks lose one level per strike.
  if (k == 2) {
    g.score += 50;
    play(g.popSample);
    k = 1;
  }
  if (k == 3) {
    g.score += 50;
    play(g.popSample);
    k = 2;
  }
  if (k == 4) {
    g.score += 50;
    play(g.popSample);
    k = 3;
  }
  if (k == kBrickHardWritten) {
    k = 1;
    play(g.popSample);
  }
  if (k == kBrickExplosive) {
    play(g.explosionSample);
    g.explosionOriginCol = col;
    g.explosionOriginRow = row;
    explodeBrick(col, row);
  }
  if (k == kBrickHidden) {
    g.score += 100;
    play(g.brokenSample);
    k = 1;
  }
  // A hard brick wears down one kind per strike and breaks on reaching 8, so
  // a 9 goes to 8 and breaks in the same strike.
  if (k > kHardLowest && k <= kHardHighest) {
    k = k - 1;
    play(g.popSample);
  }
  if (k == kHardLowest) {
    g.score += 50;
    play(g.brokenSample);
    debris(g, col, row, kDebrisHard);
    k = kBrickEmpty;
  }
}

void explodeBrick(int col, int row) {
  GameState& g = game();
  int& k = g.brickGrid[col][row];
  if (k < 1 || k > kBrickHidden) return;

  if (k == kBrickExplosive) {
    // Explosive bricks in the origin's row or column leave no debris.
    if (col != g.explosionOriginCol && row != g.explosionOriginRow)
      debris(g, col, row, kBrickExplosive);
    k = kBrickEmpty;
    rollCapsuleDrop(col, row);
    // The brick is empty before its neighbours are visited, so a chain ends.
    const int lastIndex = kPlayedCells - 1;
    for (int dc : {1, 0, -1}) {
      const int c = col + dc;
      if (c < 0 || c > lastIndex) continue;
      for (int dr : {-1, 0, 1}) {
        const int r = row + dr;
        if (r < 0 || r > lastIndex) continue;
        explodeBrick(c, r);
      }
    }
    return;
  }

  if (k == kBrickHardWritten) return;
  debris(g, col, row, k);
  k = kBrickEmpty;
  g.score += 50;
  rollCapsuleDrop(col, row);
}

void rollCapsuleDrop(int col, int row) {
  GameState& g = game();
  // Fewer drops during a ball effect and with more balls in play.
  const bool ballEffect = g.greenBallActive == 1 || g.explosiveBallActive == 1;
  const int winning = ballEffect ? 7 : 3;
  if (randomInt(1, g.ballCount + winning) != winning) return;

  // An extra life survives a second draw only one time in five.
  int kind = randomInt(1, 17);
  if (kind == kCapsuleExtraLife && randomInt(1, 5) != 2) kind = randomInt(1, 17);
  Capsule::create(float(32 * col), float(16 * row), kind);
}

}  // namespace bf
