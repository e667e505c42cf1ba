// The brick field's grids and geometry: 21 x 21 cells indexed [x][y] (column
// first); columns and rows 0..19 are played, index 20 is an empty margin.
#pragma once

#include <array>
#include <cstdint>

namespace bf {

constexpr int kFieldSize = 21;    // cells per side, margin included
constexpr int kPlayedCells = 20;  // columns and rows 0..19 hold bricks
constexpr int kMotifWidth = 12;
constexpr int kMotifHeight = 7;

// Brick kinds as the field holds them.
constexpr int kBrickEmpty = 0;
constexpr int kBrickHardWritten = 5;  // a hard brick as level text writes it
constexpr int kBrickExplosive = 6;
constexpr int kBrickHidden = 7;
constexpr int kBrickHardFresh = 30;  // what loading turns every 5 into

using BrickGrid = std::array<std::array<int32_t, kFieldSize>, kFieldSize>;
using AngleGrid = std::array<std::array<float, kFieldSize>, kFieldSize>;
using MotifGrid = std::array<std::array<int32_t, kMotifHeight>, kMotifWidth>;

// Centre of cell (x, y) on the screen.
constexpr int cellCentreX(int x) { return 32 * x + 16; }
constexpr int cellCentreY(int y) { return 16 * y + 8; }

}  // namespace bf
