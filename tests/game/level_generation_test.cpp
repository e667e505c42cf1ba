// Level generation: the worked example, the tilt fan, the motif placements,
// the move-down step and what every load leaves empty.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "levels/level_loading.h"
#include "levels/level_patterns.h"
#include "levels/level_texts.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

// Hands out fixed draws and checks that each is asked for with the bounds the
// generator should use at that point.
struct FixedDraws {
  struct Expected {
    int low, high, value;
  };
  std::vector<Expected> draws;
  size_t next = 0;

  // The returned function keeps a pointer to this object, so the FixedDraws must stay in place
  // while a generator uses it. Several functions from one object share the same position in the
  // script.
  Draw draw() {
    return [this](int a, int b) {
      EXPECT_LT(next, draws.size()) << "more draws than expected";
      // The expectation above records the failure but does not stop the test, so this return
      // prevents a read past the end. The low bound is a value the caller itself allowed.
      if (next >= draws.size()) return a;
      // The position advances before the bounds are compared, so failure messages number the draws
      // from 1.
      const Expected& e = draws[next++];
      EXPECT_EQ(a, e.low) << "draw " << next;
      EXPECT_EQ(b, e.high) << "draw " << next;
      return e.value;
    };
  }
  // Catches a generator that asks for too few draws; draw() itself only notices extra ones and
  // wrong bounds.
  bool allUsed() const { return next == draws.size(); }
};

// The four pattern draws: motif, frame, placement, variant.
std::vector<FixedDraws::Expected> patternDraws(int motif, int frame, int placement, int variant) {
  return {{1, 22, motif}, {1, 9, frame}, {1, 4, placement}, {1, 2, variant}};
}

// Order matters here: the script is consumed from front to back, so pieces must be appended in the
// order the generator asks for them.
void append(std::vector<FixedDraws::Expected>& to, const std::vector<FixedDraws::Expected>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// Counts each non-empty cell once whatever its kind, margins included, so a brick of kind 30 adds
// 1, not 30.
int countBricks(const BrickGrid& grid) {
  int count = 0;
  for (const auto& column : grid)
    for (int cell : column) count += cell != 0;
  return count;
}

class LevelGenerationTest : public ::testing::Test {
 protected:
  // Runs from the initializer of g, before any test body, so settings left in the shared game
  // state by an earlier test are gone.
  static GameState& freshGame() {
    resetGame();
    return game();
  }
  GameState& g = freshGame();
};

TEST_F(LevelGenerationTest, WorkedExampleOfMixOneGivesTheKnownField) {
  FixedDraws fixed;
  fixed.draws = {{1, 2, 1}, {1, 3, 1}};
  append(fixed.draws, patternDraws(3, 6, 2, 2));
  // The band stage starts here, with 12 drawn from 10 to 16. The six type and code pairs that
  // follow use it up, and the next draw already belongs to the column pairs.
  append(fixed.draws, {{10, 16, 12}});
  for (auto [type, code] : std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {4, 2}, {4, 2}, {1, 1}, {3, 2}})
    append(fixed.draws, {{1, 4, type}, {1, 2, code}});
  append(fixed.draws, {{1, 4, 3}});
  // The draws 4, 6, 1 show up as the 6s in columns 8 and 11. The last two triples share pair 2 and
  // shift -1, so the later one, of kind 0, wins: columns 2 and 17 are empty in every expected row.
  for (auto [pair, code, shift] : std::vector<std::tuple<int, int, int>>{{4, 6, 1}, {2, 2, -1}, {2, 0, -1}})
    append(fixed.draws, {{1, 5, pair}, {0, 7, code}, {-1, 1, shift}});

  loadLevel(fixed.draw());
  EXPECT_TRUE(fixed.allUsed());

  // Each string is one field row from top to bottom and each character one column. The grid is
  // indexed column first, so the loop below fixes y and walks x.
  const std::vector<std::string> rows = {
      "00000000000000000000", "00000000000000000000",
      "01011111611611111010", "00000000600600000000", "20022222622622222002",
      "00000000600600000000", "20002020602620202000", "00020202620602020002",
      "00000000600600000000", "20002020602620202000", "00020202620602020002",
      "00000000600600000000", "10011111611611111001", "00000000600600000000",
      "00000000600600000000", "00000000600600000000", "00000000600600000000",
      "00000000600600000000", "00000000000000000000", "00000000000000000000"};
  for (int y = 0; y < 20; ++y) {
    std::string actual;
    // Works for one-digit kinds only; a brick of kind 30 would come out as a letter.
    for (int x = 0; x < 20; ++x) actual += char('0' + g.brickGrid[x][y]);
    EXPECT_EQ(actual, rows[size_t(y)]) << "row " << y;
  }
  EXPECT_EQ(g.levelMix, 1);
  EXPECT_EQ(g.bandRow, 0);
  // The first draw was 1, which leaves every brick untilted; the next test draws 2 and gets the
  // fan.
  EXPECT_EQ(g.brickAngle, AngleGrid{});
}

TEST_F(LevelGenerationTest, MixThreeMovesThePatternDownTurnsHardBricksAndLaysTheFan) {
  FixedDraws fixed;
  // Fan, mix 3, motif 7 (with 5s) straight, frame 4 (full rows 1 and 16).
  fixed.draws = {{1, 2, 2}, {1, 3, 3}};
  // Nothing is scripted after these four draws, so the test also proves that mix 3 asks for no
  // bands or column pairs.
  append(fixed.draws, patternDraws(7, 4, 1, 1));
  // A marker set after the reset. If this mix wrote or cleared the pattern grid, the 9 would be
  // gone at the end.
  g.patternGrid[5][5] = 9;  // mix 3 leaves the pattern grid alone

  loadLevel(fixed.draw());
  EXPECT_TRUE(fixed.allUsed());

  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(g.brickGrid[x][1], 0) << x;
    EXPECT_EQ(g.brickGrid[x][2], 1) << x;   // frame row 1
    EXPECT_EQ(g.brickGrid[x][17], 1) << x;  // frame row 16
  }
  // Motif row 1 "5          5" went to field row 6 and then down to row 7.
  EXPECT_EQ(g.brickGrid[4][7], 30);
  EXPECT_EQ(g.brickGrid[15][7], 30);
  EXPECT_EQ(g.brickGrid[5][7], 0);
  // Motif row 3 "777755557777" keeps its hidden bricks.
  EXPECT_EQ(g.brickGrid[4][9], 7);
  // The fifth character of "777755557777" is a 5. The motif starts at column 4, so it lands in
  // column 8, where the load has turned it into 30.
  EXPECT_EQ(g.brickGrid[8][9], 30);
  EXPECT_EQ(g.patternGrid[5][5], 9);

  // Both ends of each half: the tilt runs from -1 to -10 over columns 0 to 9, then jumps to 9 and
  // falls to 0 at column 19. Three rows are sampled because the angle depends on the column, not
  // on the row.
  const std::vector<std::pair<int, float>> fan = {{0, -1}, {9, -10}, {10, 9}, {19, 0}};
  for (auto [x, angle] : fan)
    for (int y : {0, 7, 19}) EXPECT_EQ(g.brickAngle[x][y], angle) << x << "," << y;
  // The grids are 21 cells each way but the field uses 0 to 19, so index 20 must stay untilted.
  for (int i = 0; i < 21; ++i) {
    EXPECT_EQ(g.brickAngle[20][i], 0.0f);
    EXPECT_EQ(g.brickAngle[i][20], 0.0f);
  }
}

TEST_F(LevelGenerationTest, StaggeredBandAtTheBottomLosesItsSecondRow) {
  FixedDraws fixed;
  // Mix 1 with a pattern without kind 1 (motif 3, no frame): the bands stand as they are.
  fixed.draws = {{1, 2, 1}, {1, 3, 1}};
  append(fixed.draws, patternDraws(3, 8, 1, 1));
  append(fixed.draws, {{10, 16, 16}});
  // Fifteen bands of type 3 leave no bricks and use up all but the last of the 16, so the
  // staggered band of type 4 starts at the very bottom. Its first row ends in field row 17; its
  // second would fall in row 18, which a load leaves empty.
  for (int i = 0; i < 15; ++i) append(fixed.draws, {{1, 4, 3}, {1, 2, 1}});
  append(fixed.draws, {{1, 4, 4}, {1, 2, 2}});
  // One column pair of kind 0 through columns 9 and 10.
  append(fixed.draws, {{1, 4, 1}, {1, 5, 5}, {0, 7, 0}, {-1, 1, 0}});

  loadLevel(fixed.draw());
  EXPECT_TRUE(fixed.allUsed());

  for (int x = 0; x < 20; ++x) {
    // The staggered row fills the even columns. The kind-0 pair empties columns 9 and 10, but 9
    // was already a gap, so ten bricks become nine.
    const int expected = (x % 2 == 0 && x != 10) ? 2 : 0;
    EXPECT_EQ(g.brickGrid[x][17], expected) << x;
    EXPECT_EQ(g.brickGrid[x][18], 0) << x;
  }
  EXPECT_EQ(countBricks(g.brickGrid), 9);
}

TEST_F(LevelGenerationTest, MixTwoLaysPlainPatternBricksOverCutColumns) {
  FixedDraws fixed;
  // Frame 4 (full rows 1 and 16) over bands of gaps, cut by a kind-0 pair.
  fixed.draws = {{1, 2, 1}, {1, 3, 2}};
  append(fixed.draws, patternDraws(3, 4, 1, 1));
  append(fixed.draws, {{10, 16, 10}});
  for (int i = 0; i < 10; ++i) append(fixed.draws, {{1, 4, 3}, {1, 2, 1}});
  // This pair would leave gaps in the frame rows if it were applied after the pattern. Both rows
  // are expected full, so the pattern must be laid last; two rows of 20 make the total of 40.
  append(fixed.draws, {{1, 4, 1}, {1, 5, 1}, {0, 7, 0}, {-1, 1, 0}});

  loadLevel(fixed.draw());
  EXPECT_TRUE(fixed.allUsed());
  for (int x = 0; x < 20; ++x) {
    EXPECT_EQ(g.brickGrid[x][2], 1) << x;
    EXPECT_EQ(g.brickGrid[x][17], 1) << x;
  }
  // The motif's hidden and explosive bricks stay out of the field.
  EXPECT_EQ(countBricks(g.brickGrid), 40);
}

struct Placement {
  const char* name;
  int placement, variant;
  int bricks;  // motif 13 has 48 bricks
  std::vector<std::tuple<int, int, int>> cells;  // x, y, kind
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

// The fixture already derives from Test, so the parameter comes in through the interface class;
// TestWithParam would bring in a second Test base.
class PlacementTest : public LevelGenerationTest,
                      public ::testing::WithParamInterface<Placement> {};

TEST_P(PlacementTest, CopiesMotif13WhereThePlacementSays) {
  const Placement& p = GetParam();
  FixedDraws fixed;
  fixed.draws = patternDraws(13, 9, p.placement, p.variant);
  // Called directly, so there are no tilt or mix draws and no move down: motif row 1 stays in
  // field row 6, while a full load has it in row 7.
  makePatternLevel(fixed.draw());
  EXPECT_TRUE(fixed.allUsed());
  EXPECT_EQ(g.motifNumber, 13);
  // Frame 9 adds nothing, so the totals come from the motif alone: 48 for one copy, 96 for two,
  // and 104 rather than 144 where the third copy overlaps the pair.
  EXPECT_EQ(countBricks(g.brickGrid), p.bricks);
  // The listed cells include empty ones, since a wrongly turned or mirrored copy has the same
  // brick count.
  for (auto [x, y, kind] : p.cells) EXPECT_EQ(g.brickGrid[x][y], kind) << x << "," << y;
}

// Motif 13, row 1 is "1           ", row 3 is "1  1       1".
INSTANTIATE_TEST_SUITE_P(
    Placements, PlacementTest,
    ::testing::Values(
        Placement{"straight", 1, 2, 48, {{4, 6, 1}, {5, 6, 0}, {7, 8, 1}, {6, 8, 0}, {15, 8, 1}}},
        Placement{"turnedDoubled", 2, 1, 96,
                  {{5, 3, 1}, {6, 3, 1}, {5, 4, 0}, {9, 6, 1}, {10, 6, 1}, {9, 5, 0}, {16, 14, 1}}},
        Placement{"turnedPairWithStraightOnTop", 3, 1, 104,
                  {{3, 3, 1}, {12, 3, 1}, {4, 6, 1}, {5, 6, 0}, {3, 14, 0}, {14, 14, 1}}},
        Placement{"turnedPair", 4, 1, 96,
                  {{3, 3, 1}, {12, 3, 1}, {3, 14, 0}, {12, 14, 0}, {5, 14, 1}, {14, 14, 1}, {5, 4, 0}, {5, 6, 1}}},
        Placement{"turnedPairRightMirrored", 4, 2, 96,
                  {{3, 3, 1}, {12, 3, 0}, {12, 14, 1}, {3, 14, 0}, {14, 3, 1}, {5, 14, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelGenerationTest, FramesAndMotifTextsMatchTheirTables) {
  EXPECT_EQ(frameRow(1, 0), " 111111111111111111 ");
  // Frame rows are counted from 0 here, so index 7 is row 8.
  EXPECT_EQ(frameRow(1, 7), "1                  1");  // rows 8 and 9 both have side bricks
  EXPECT_EQ(frameRow(1, 8), "1                  1");
  EXPECT_EQ(frameRow(3, 13), "                    ");  // rows 14 and 15 both empty
  EXPECT_EQ(frameRow(3, 14), "                    ");
  EXPECT_EQ(frameRow(6, 2), " 1                1 ");
  EXPECT_EQ(frameRow(6, 14), "11                11");
  EXPECT_EQ(frameRowCount(7), 2);
  EXPECT_EQ(frameRow(7, 1), " 111111111111111111 ");
  EXPECT_EQ(frameRowCount(8), 0);
  EXPECT_EQ(motifRow(3, 3), "7 77 66 77 7");
  EXPECT_EQ(motifRow(4, 3), "7552 55 2557");
  EXPECT_EQ(motifRow(13, 1), "1           ");
  EXPECT_EQ(motifRow(17, 3), "1  665566  1");
  EXPECT_EQ(motifRow(22, 6), "  1      1  ");
  EXPECT_EQ(kindOfChar(' '), 0);
  EXPECT_EQ(kindOfChar('7'), 7);
}

TEST_F(LevelGenerationTest, DrawsOfOneAndTwoPickMotifs3And18AndFrame7WritesTwoRows) {
  FixedDraws fixed;
  fixed.draws = patternDraws(1, 7, 1, 1);
  append(fixed.draws, patternDraws(2, 9, 1, 1));
  makePatternLevel(fixed.draw());
  EXPECT_EQ(g.motifNumber, 3);
  // Frame text row 0 goes to field row 1, so this frame's two rows fill field rows 1 and 2 and
  // leave row 3 alone.
  EXPECT_EQ(g.brickGrid[0][1], 1);  // T4
  EXPECT_EQ(g.brickGrid[0][2], 0);  // T1
  EXPECT_EQ(g.brickGrid[1][2], 1);
  EXPECT_EQ(g.brickGrid[0][3], 0);
  // Continues with the second four draws, because the position is kept in fixed and not in the
  // function handed out.
  makePatternLevel(fixed.draw());
  EXPECT_EQ(g.motifNumber, 18);
  EXPECT_EQ(g.motifGrid[1][3], 5);  // " 5555555555 "
  EXPECT_TRUE(fixed.allUsed());
}

TEST_F(LevelGenerationTest, EveryLoadKeepsTheMarginRowsEmptyAndOnlyPlayingKinds) {
  // Kind 5 is left out on purpose: it occurs in the motif texts, but a load stores it as 30.
  const std::set<int> kinds = {0, 1, 2, 3, 4, 6, 7, 30};
  for (int seed = 1; seed <= 400; ++seed) {
    // Each seed starts from a reset game, so a failing seed can be repeated alone. The ASSERTs end
    // the test at the first bad cell instead of reporting thousands.
    resetGame();
    seedRandom(seed);
    loadLevel();
    const GameState& s = game();
    for (int i = 0; i < 21; ++i) {
      for (int y : {0, 1, 18, 19, 20}) ASSERT_EQ(s.brickGrid[i][y], 0) << "seed " << seed;
      ASSERT_EQ(s.brickGrid[20][i], 0) << "seed " << seed;
      for (int y = 0; y < 21; ++y) ASSERT_TRUE(kinds.count(s.brickGrid[i][y])) << "seed " << seed;
    }
    ASSERT_EQ(s.bandRow, 0);
  }
}

}  // namespace
}  // namespace bf
