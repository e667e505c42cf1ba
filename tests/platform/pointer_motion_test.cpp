// The mouse options' arithmetic: sensitivity × motion × mode × the screen's edges.
#include "platform/pointer_motion.h"

#include <gtest/gtest.h>

#include <vector>

namespace bf {
namespace {

struct Seen {
  int x, y;
};

// Each row: the options, where the game put the pointer first (or nothing, x
// < 0), the moves (absolute: places the system pointer is seen at; relative:
// motions), and where the game's pointer ends.
struct Row {
  const char* name;
  int sensitivity;
  bool relative;
  Seen placed;
  std::vector<Seen> moves;
  Seen expected;
};

TEST(PointerMotionTest, MovesThePointerBySensitivityModeAndEdges) {
  const Row rows[] = {
      // Absolute at 100 %: pixel for pixel, wherever the pointer was.
      {"plain follows the system pointer", 100, false, {100, 100}, {{400, 300}}, {400, 300}},
      {"plain takes the first sight as it is", 100, false, {-1, 0}, {{7, 9}}, {7, 9}},
      // Absolute at another sensitivity: moves scaled from the last place.
      {"double from where the game put it", 200, false, {320, 240}, {{330, 245}}, {340, 250}},
      {"half from where the game put it", 50, false, {320, 240}, {{340, 260}, {360, 280}}, {340, 260}},
      {"least sensitivity", 25, false, {320, 240}, {{360, 240}}, {330, 240}},
      {"beyond the range is kept within it", 1000, false, {320, 240}, {{330, 240}}, {360, 240}},
      {"first sight without a place is taken as it is", 200, false, {-1, 0}, {{50, 60}, {60, 60}}, {70, 60}},
      {"double stops at the right edge", 200, false, {600, 240}, {{630, 240}}, {639, 240}},
      {"double stops at the top", 200, false, {320, 10}, {{320, 0}}, {320, 0}},
      {"half: the system pointer at the left edge takes the pointer there", 50, false, {320, 240},
       {{100, 240}, {0, 240}}, {0, 240}},
      {"half: at the bottom edge too", 50, false, {320, 240}, {{320, 479}}, {320, 479}},
      {"half: leaving the edge moves scaled again", 50, false, {320, 240}, {{0, 240}, {40, 240}}, {20, 240}},
      // Relative: the motion times the sensitivity, held within the screen.
      {"relative plain", 100, true, {320, 240}, {{15, -20}}, {335, 220}},
      {"relative double", 200, true, {320, 240}, {{15, -20}}, {350, 200}},
      {"relative quarter adds up its fractions", 25, true, {320, 240}, {{1, 0}, {1, 0}, {1, 0}, {1, 0}}, {321, 240}},
      {"relative stops at the left edge", 100, true, {10, 240}, {{-50, 0}}, {0, 240}},
      {"relative pushing past an edge is not stored up", 100, true, {10, 240}, {{-50, 0}, {5, 0}}, {5, 240}},
      {"relative stops at the bottom", 400, true, {320, 470}, {{0, 10}}, {320, 479}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    PointerMotion motion(640, 480);
    motion.setOptions(row.sensitivity, row.relative);
    if (row.placed.x >= 0) motion.place(row.placed.x, row.placed.y);
    for (const Seen& m : row.moves) {
      if (row.relative)
        motion.movedBy(float(m.x), float(m.y));
      else
        motion.seenAt(m.x, m.y);
    }
    EXPECT_EQ(motion.x(), row.expected.x);
    EXPECT_EQ(motion.y(), row.expected.y);
  }
}

}  // namespace
}  // namespace bf
