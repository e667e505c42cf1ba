/*
 * Fills the brick field from text rows: four draws pick the parts, the frame goes into brickGrid,
 * then the motif is read into motifGrid and copied over it. The copy includes the motif's empty
 * cells, so it also erases frame bricks beneath. Grids are indexed column first, texts row first.
 */
#include "levels/level_patterns.h"

#include "levels/level_texts.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

void writeFrame(BrickGrid& grid, int frame) {
  for (int i = 0; i < frameRowCount(frame); ++i) {
    std::string_view text = frameRow(frame, i);
    for (int x = 0; x < kPlayedCells; ++x) grid[x][i + 1] = kindOfChar(text[size_t(x)]);
  }
}

void fillMotif(MotifGrid& motif, int number) {
  for (int r = 0; r < kMotifHeight; ++r) {
    std::string_view text = motifRow(number, r);
    for (int k = 0; k < kMotifWidth; ++k) motif[k][r] = kindOfChar(text[size_t(k)]);
  }
}

void placeStraight(BrickGrid& grid, const MotifGrid& motif) {
  for (int r = 0; r < kMotifHeight; ++r)
    for (int k = 0; k < kMotifWidth; ++k) grid[k + 4][r + 5] = motif[k][r];
}

// Two turned copies side by side; the right one optionally mirrored top to bottom.
void placeTurnedPair(BrickGrid& grid, const MotifGrid& motif, bool mirrorRight) {
  for (int r = 0; r < kMotifHeight; ++r) {
    for (int k = 0; k < kMotifWidth; ++k) {
      // Swapping k and r turns the motif; mirrored, k 0 lands in row 14 and k 11 in row 3.
      grid[r + 2][k + 3] = motif[k][r];
      grid[r + 11][mirrorRight ? 14 - k : k + 3] = motif[k][r];
    }
  }
}

}  // namespace

void makePatternLevel(const Draw& draw) {
  GameState& g = game();
  g.motifNumber = draw(1, 22);
  // Frames 8 and 9 have no rows, so those draws leave the field without a frame.
  g.frameNumber = draw(1, 9);
  g.motifPlacement = draw(1, 4);
  g.placementVariant = draw(1, 2);

  writeFrame(g.brickGrid, g.frameNumber);

  // Motif texts start at 3, so draws 1 and 2 are sent to 3 and 18.
  if (g.motifNumber == 1) g.motifNumber = 3;
  if (g.motifNumber == 2) g.motifNumber = 18;
  fillMotif(g.motifGrid, g.motifNumber);

  switch (g.motifPlacement) {
    case 1:
      placeStraight(g.brickGrid, g.motifGrid);
      break;
    case 2:
      // Each motif row fills two adjacent field columns.
      for (int r = 0; r < kMotifHeight; ++r) {
        for (int k = 0; k < kMotifWidth; ++k) {
          g.brickGrid[2 * r + 4][k + 3] = g.motifGrid[k][r];
          g.brickGrid[2 * r + 3][k + 3] = g.motifGrid[k][r];
        }
      }
      break;
    case 3:
      placeTurnedPair(g.brickGrid, g.motifGrid, false);
      // Laid last, so in rows 5 to 11 it overwrites the pair's columns from 4 to 15.
      placeStraight(g.brickGrid, g.motifGrid);
      break;
    case 4:
      placeTurnedPair(g.brickGrid, g.motifGrid, g.placementVariant == 2);
      break;
    default:
      break;
  }
}

void makePatternLevel() { makePatternLevel(randomInt); }

}  // namespace bf
