/*
 * Builds a level's bricks and tilts in the shared GameState from a stream of draws, so from
 * cleared grids the same draws give the same level. loadLevel runs the pattern routine and, in two
 * of three mixes, sets its result aside, lays bands and combines the two. The shift down and the
 * hard-brick conversion come last, on the finished field.
 */
#include "levels/level_loading.h"

#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

void fillRow(BrickGrid& grid, int row, int kind) {
  for (int x = 0; x < kPlayedCells; ++x) grid[x][row] = kind;
}

// One band at the row cursor; moves the cursor past it.
void writeBand(GameState& g) {
  BrickGrid& grid = g.brickGrid;
  // The cursor is the last finished row: at 0 the first band lands in row 1.
  const int r = g.bandRow;
  switch (g.bandType) {
    case 1:
      fillRow(grid, r + 1, g.bandCode);
      g.bandRow += 1;
      break;
    case 2:
      fillRow(grid, r + 1, g.bandCode);
      fillRow(grid, r + 2, 0);
      g.bandRow += 2;
      break;
    case 3:
      g.bandRow += 1;
      break;
    case 4:
      // Even columns of the first row, odd columns of the second, then a gap.
      for (int x = 0; x < kPlayedCells; x += 2) {
        grid[x][r + 1] = g.bandCode;
        grid[x + 1][r + 2] = g.bandCode;
        grid[x][r + 3] = 0;
      }
      g.bandRow += 3;
      break;
    default:
      break;
  }
}

void layTiltFan(AngleGrid& angles) {
  for (int x = 0; x < kPlayedCells; ++x) {
    // Columns 0 to 9 give -1 to -10, columns 10 to 19 give 9 down to 0.
    const float angle = x <= 9 ? float(-(x + 1)) : float(19 - x);
    for (int y = 0; y < kPlayedCells; ++y) angles[x][y] = angle;
  }
}

}  // namespace

void makeBandLevel(const Draw& draw) {
  GameState& g = game();
  // The limit is tested only after a band: with limit 16, type 4 at cursor 15 still writes rows 16
  // to 18.
  g.bandRowLimit = draw(10, 16);
  do {
    g.bandType = draw(1, 4);
    g.bandCode = draw(1, 2);
    writeBand(g);
  } while (g.bandRow < g.bandRowLimit);
  // The cursor outlives this call, so without the reset the next level's bands would start too
  // low.
  g.bandRow = 0;

  const int pairs = draw(1, 4);
  for (g.columnPairIndex = 1; g.columnPairIndex <= pairs; ++g.columnPairIndex) {
    g.columnPair = draw(1, 5);
    g.bandCode = draw(0, 7);
    g.columnShift = draw(-1, 1);
    // Left and right add up to 19: pair 1 with shift -1 gives columns 0 and 19.
    const int left = 2 * g.columnPair - 1 + g.columnShift;
    const int right = 20 - 2 * g.columnPair - g.columnShift;
    for (int y = 1; y <= 16; ++y) {
      g.brickGrid[left][y] = g.bandCode;
      g.brickGrid[right][y] = g.bandCode;
    }
  }
}

void makeBandLevel() { makeBandLevel(randomInt); }

void loadLevel(const Draw& draw) {
  GameState& g = game();
  if (draw(1, 2) == 2) layTiltFan(g.brickAngle);
  g.levelMix = draw(1, 3);

  if (g.levelMix == 1 || g.levelMix == 2) {
    makePatternLevel(draw);
    // makeBandLevel needs an empty grid, so the pattern moves to patternGrid first.
    for (int x = 0; x < kPlayedCells; ++x) {
      for (int y = 0; y < kPlayedCells; ++y) {
        g.patternGrid[x][y] = g.brickGrid[x][y];
        g.brickGrid[x][y] = 0;
      }
    }
    makeBandLevel(draw);
    // Mix 1 cuts the pattern's plain bricks out of the bands, mix 2 lays them over.
    for (int x = 0; x < kPlayedCells; ++x)
      for (int y = 0; y < kPlayedCells; ++y)
        if (g.patternGrid[x][y] == 1) g.brickGrid[x][y] = g.levelMix == 1 ? 0 : 1;
  } else if (g.levelMix == 3) {
    makePatternLevel(draw);
  }

  // Move everything down one row; row 17's content falls away, row 0 stays empty.
  for (int y = 17; y >= 1; --y)
    for (int x = 0; x < kPlayedCells; ++x) g.brickGrid[x][y] = g.brickGrid[x][y - 1];

  for (int x = 0; x < kPlayedCells; ++x)
    for (int y = 0; y < kPlayedCells; ++y)
      if (g.brickGrid[x][y] == kBrickHardWritten) g.brickGrid[x][y] = kBrickHardFresh;
}

void loadLevel() { loadLevel(randomInt); }

}  // namespace bf
