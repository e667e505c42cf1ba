// Brick strikes: what one strike does to every kind of brick under each ball
// mode, chain explosions, and the capsule roll of an emptied cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "entities/brick_hits.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "game_fixture.h"
#include "platform/random.h"

namespace bf::test {
namespace {

enum class Mode { Plain, Green, Explosive };

const char* modeName(Mode mode) {
  switch (mode) {
    case Mode::Plain: return "plain";
    case Mode::Green: return "green";
    case Mode::Explosive: return "explosive";
  }
  return "?";
}

class BrickHitTest : public PlayfieldTest {
 protected:
  void SetUp() override {
    PlayfieldTest::SetUp();
    g.ballCount = 1;
  }
  void setMode(Mode mode) {
    g.greenBallActive = mode == Mode::Green;
    g.explosiveBallActive = mode == Mode::Explosive;
  }
  // Every capsule roll says "no drop"; other draws come from the generator.
  void rollsNeverDrop() {
    scriptIntDraws([](int low, int high) {
      return low == 1 && high <= 10 ? 1 : gameRandom().nextInt(low, high);
    });
  }
  // Every capsule roll drops a score_up capsule.
  void rollsAlwaysDrop() {
    scriptIntDraws([this](int low, int high) {
      if (low == 1 && high == g.ballCount + 3) return 3;
      if (low == 1 && high == 17) return int(kCapsuleScoreUp);
      return gameRandom().nextInt(low, high);
    });
  }
  int rolls() const {
    const bool effect = g.greenBallActive == 1 || g.explosiveBallActive == 1;
    return intDrawsWithBounds(1, g.ballCount + (effect ? 7 : 3));
  }
  std::vector<int> debrisKinds() const {
    std::vector<int> kinds;
    for (const auto& p : objectsOf<Particle>(g.particleList)) kinds.push_back(p->kind);
    return kinds;
  }
  std::vector<std::pair<int, int>> debrisCells() const {
    std::vector<std::pair<int, int>> cells;
    for (const auto& p : objectsOf<Particle>(g.particleList))
      cells.push_back({int(p->x) / 32, int(p->y) / 16});
    return cells;
  }
  // The 3 x 3 block around (col, row) with `kinds` in the order the explosion
  // visits the neighbours: right column top to bottom, then the cells above and
  // below, then the left column.
  void surround(int col, int row, const std::vector<int>& kinds) {
    const std::pair<int, int> order[] = {{1, -1}, {1, 0}, {1, 1}, {0, -1}, {0, 1},
                                         {-1, -1}, {-1, 0}, {-1, 1}};
    for (size_t i = 0; i < kinds.size(); ++i)
      g.brickGrid[col + order[i].first][row + order[i].second] = kinds[i];
  }
};

struct Strike {
  int kindBefore;
  Mode mode;
  int kindAfter;
  int points;
  std::vector<std::string> sounds;
  std::vector<int> debris;
  int rolls;
};

std::vector<Strike> strikeTable() {
  using S = std::vector<std::string>;
  const S broken{"broken"}, pop{"pop"}, explosion{"explosion"};
  std::vector<Strike> rows = {
      {1, Mode::Plain, 0, 50, broken, {1}, 1},
      {1, Mode::Green, 0, 50, broken, {1}, 1},
      {1, Mode::Explosive, 0, 0, explosion, {1}, 1},
      {2, Mode::Plain, 1, 50, pop, {}, 0},
      {2, Mode::Green, 0, 50, broken, {2}, 1},
      {2, Mode::Explosive, 0, 0, explosion, {2}, 1},
      {3, Mode::Plain, 2, 50, pop, {}, 0},
      {3, Mode::Green, 0, 50, broken, {3}, 1},
      {3, Mode::Explosive, 0, 0, explosion, {3}, 1},
      {4, Mode::Plain, 3, 50, pop, {}, 0},
      {4, Mode::Green, 0, 50, broken, {4}, 1},
      {4, Mode::Explosive, 0, 0, explosion, {4}, 1},
      // A hard brick as level text writes it becomes plain, for no points.
      {5, Mode::Plain, 1, 0, pop, {}, 0},
      {5, Mode::Green, 1, 0, pop, {}, 0},
      {5, Mode::Explosive, 1, 0, pop, {}, 0},
      // An explosive brick gives no debris of its own unless the explosive ball
      // made debris of it first; its emptied cell still rolls.
      {6, Mode::Plain, 0, 0, explosion, {}, 1},
      {6, Mode::Green, 0, 0, explosion, {}, 1},
      {6, Mode::Explosive, 0, 0, explosion, {6}, 1},
      {7, Mode::Plain, 1, 100, broken, {}, 0},
      {7, Mode::Green, 0, 50, broken, {7}, 1},
      {7, Mode::Explosive, 0, 0, explosion, {7}, 1},
      // Hard bricks break without a capsule roll, as hard-brick debris.
      {8, Mode::Plain, 0, 50, broken, {5}, 0},
      {8, Mode::Green, 0, 50, broken, {5}, 0},
      {8, Mode::Explosive, 0, 50, broken, {5}, 0},
      {9, Mode::Plain, 0, 50, {"pop", "broken"}, {5}, 0},
      {9, Mode::Green, 0, 50, {"pop", "broken"}, {5}, 0},
      {9, Mode::Explosive, 0, 50, {"pop", "broken"}, {5}, 0},
  };
  for (int kind = 10; kind <= 30; ++kind)
    for (Mode mode : {Mode::Plain, Mode::Green, Mode::Explosive})
      rows.push_back({kind, mode, kind - 1, 0, pop, {}, 0});
  return rows;
}

TEST_F(BrickHitTest, EveryKindUnderEveryBallMode) {
  for (const Strike& s : strikeTable()) {
    SCOPED_TRACE("kind " + std::to_string(s.kindBefore) + ", " + modeName(s.mode) + " ball");
    g.brickGrid = {};
    g.brickGrid[5][7] = s.kindBefore;
    g.brickAngle[5][7] = -12.7f;
    g.particleList.clear();
    g.capsuleList.clear();
    g.score = 1000;
    setMode(s.mode);
    headless.audio->clearPlays();
    rollsNeverDrop();

    hitBrick(5, 7);

    EXPECT_EQ(g.brickGrid[5][7], s.kindAfter);
    EXPECT_EQ(g.score, 1000 + s.points);
    EXPECT_EQ(soundsPlayed(), s.sounds);
    EXPECT_EQ(debrisKinds(), s.debris);
    EXPECT_EQ(rolls(), s.rolls);
    EXPECT_EQ(intDraws.size(), size_t(s.rolls)) << "no draws besides the rolls";
    // Debris flies off the cell's centre, turned like the brick (toward zero).
    for (const auto& p : objectsOf<Particle>(g.particleList)) {
      EXPECT_FLOAT_EQ(p->x, 176.0f);
      EXPECT_FLOAT_EQ(p->y, 120.0f);
      EXPECT_EQ(p->rotation, -12);
    }
  }
}

TEST_F(BrickHitTest, ExplosiveBrickAmongEightBricksDestroysThemAllInVisitOrder) {
  g.brickGrid[5][7] = kBrickExplosive;
  surround(5, 7, {1, 2, 3, 4, 7, 1, 2, 3});
  rollsAlwaysDrop();

  hitBrick(5, 7);

  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"explosion"});
  EXPECT_EQ(g.score, 8 * 50);
  // Each neighbour leaves debris of its own kind; the struck brick leaves none.
  EXPECT_EQ(debrisKinds(), (std::vector<int>{1, 2, 3, 4, 7, 1, 2, 3}));
  const std::vector<std::pair<int, int>> neighbours = {{6, 6}, {6, 7}, {6, 8}, {5, 6},
                                                       {5, 8}, {4, 6}, {4, 7}, {4, 8}};
  EXPECT_EQ(debrisCells(), neighbours);
  // Nine rolls: the explosive brick's own cell first, emptied before the
  // neighbours are visited, then each neighbour.
  EXPECT_EQ(rolls(), 9);
  std::vector<std::pair<int, int>> capsuleCells;
  for (const auto& c : objectsOf<Capsule>(g.capsuleList))
    capsuleCells.push_back({int(c->x) / 32, int(c->y) / 16});
  std::vector<std::pair<int, int>> expected = {{5, 7}};
  expected.insert(expected.end(), neighbours.begin(), neighbours.end());
  EXPECT_EQ(capsuleCells, expected);
  for (int col = 4; col <= 6; ++col)
    for (int row = 6; row <= 8; ++row) EXPECT_EQ(g.brickGrid[col][row], 0);
}

TEST_F(BrickHitTest, ExplosiveBricksChainAndOnlyThoseOffTheOriginsLinesLeaveDebris) {
  // Two side by side (the second shares the origin's row) and a third
  // diagonally below the second (in neither the origin's row nor column).
  for (int col = 4; col <= 8; ++col)
    for (int row = 6; row <= 9; ++row) g.brickGrid[col][row] = 1;
  g.brickGrid[5][7] = kBrickExplosive;
  g.brickGrid[6][7] = kBrickExplosive;
  g.brickGrid[7][8] = kBrickExplosive;
  rollsNeverDrop();

  hitBrick(5, 7);

  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"explosion"});
  EXPECT_EQ(g.explosionOriginCol, 5);
  EXPECT_EQ(g.explosionOriginRow, 7);
  // Cleared: columns 4..7 of rows 6..8 and columns 6..8 of rows 7..9.
  int cleared = 0, left = 0;
  for (int col = 4; col <= 8; ++col)
    for (int row = 6; row <= 9; ++row) (g.brickGrid[col][row] == 0 ? cleared : left) += 1;
  EXPECT_EQ(cleared, 17);
  EXPECT_EQ(g.brickGrid[4][9], 1);
  EXPECT_EQ(g.brickGrid[5][9], 1);
  EXPECT_EQ(g.brickGrid[8][6], 1);
  EXPECT_EQ(left, 3);
  // Fourteen plain bricks score; of the explosive ones only the diagonal one
  // leaves debris.
  EXPECT_EQ(g.score, 14 * 50);
  const std::vector<int> debris = debrisKinds();
  EXPECT_EQ(debris.size(), 15u);
  EXPECT_EQ(std::count(debris.begin(), debris.end(), kBrickExplosive), 1);
  EXPECT_EQ(rolls(), 17);
}

TEST_F(BrickHitTest, ExplosionLeavesHardBricksAndWrittenHardBricksUntouched) {
  g.brickGrid[5][7] = kBrickExplosive;
  surround(5, 7, {8, 9, 10, 30, 5, 8, 9, 30});
  const BrickGrid before = g.brickGrid;
  rollsNeverDrop();

  hitBrick(5, 7);

  BrickGrid expected = before;
  expected[5][7] = 0;
  EXPECT_EQ(g.brickGrid, expected);
  EXPECT_EQ(g.score, 0);
  EXPECT_TRUE(g.particleList.empty());
  EXPECT_EQ(rolls(), 1);
}

TEST_F(BrickHitTest, ExplosionAtTheFieldsEdgesStaysInsideColumnsAndRowsZeroToNineteen) {
  const std::pair<int, int> corners[] = {{0, 0}, {19, 19}, {0, 19}, {19, 0}, {0, 9}, {10, 19}};
  for (const auto& [col, row] : corners) {
    SCOPED_TRACE("explosive brick at " + std::to_string(col) + "," + std::to_string(row));
    // Every cell holds a plain brick, the margin column and row included.
    for (auto& column : g.brickGrid) column.fill(1);
    g.brickGrid[col][row] = kBrickExplosive;
    g.score = 0;
    g.particleList.clear();

    hitBrick(col, row);

    int neighbours = 0;
    for (int c = 0; c < kFieldSize; ++c)
      for (int r = 0; r < kFieldSize; ++r) {
        const bool inBlock = std::abs(c - col) <= 1 && std::abs(r - row) <= 1;
        const bool played = c < kPlayedCells && r < kPlayedCells;
        const bool destroyed = inBlock && played;
        if (destroyed && (c != col || r != row)) neighbours += 1;
        EXPECT_EQ(g.brickGrid[c][r], destroyed ? 0 : 1) << "cell " << c << "," << r;
      }
    EXPECT_EQ(g.score, neighbours * 50);
  }
}

TEST_F(BrickHitTest, ExplosiveBallOnAStrongerBrickScoresOnlyTheNeighboursItDestroys) {
  setMode(Mode::Explosive);
  g.brickGrid[5][7] = 2;
  g.brickGrid[6][7] = 1;
  g.brickGrid[5][8] = 4;
  g.brickGrid[4][7] = 20;  // hard: untouched
  rollsNeverDrop();

  hitBrick(5, 7);

  EXPECT_EQ(g.score, 100);
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"explosion"});
  EXPECT_EQ(debrisKinds(), (std::vector<int>{2, 1, 4}));
  EXPECT_EQ(g.brickGrid[5][7], 0);
  EXPECT_EQ(g.brickGrid[6][7], 0);
  EXPECT_EQ(g.brickGrid[5][8], 0);
  EXPECT_EQ(g.brickGrid[4][7], 20);
  // The struck cell and the two neighbours roll, with the ball effect's odds.
  EXPECT_EQ(intDrawsWithBounds(1, 8), 3);
}

struct Roll {
  const char* name;
  Mode mode;
  int ballCount;
  std::vector<int> answers;                   // in order, for every draw but the capsule's own
  std::vector<std::pair<int, int>> bounds;    // the bounds those draws must have
  int capsuleKind;                            // 0: none drops
};

TEST_F(BrickHitTest, CapsuleRollDrawsAndTheRareExtraLife) {
  const std::vector<Roll> rolls = {
      {"no drop", Mode::Plain, 1, {2}, {{1, 4}}, 0},
      {"drop", Mode::Plain, 1, {3, 9}, {{1, 4}, {1, 17}}, 9},
      {"extra life kept", Mode::Plain, 1, {3, 6, 2}, {{1, 4}, {1, 17}, {1, 5}}, 6},
      {"extra life redrawn", Mode::Plain, 1, {3, 6, 1, 11}, {{1, 4}, {1, 17}, {1, 5}, {1, 17}}, 11},
      {"redrawn extra life stays", Mode::Plain, 1, {3, 6, 4, 6},
       {{1, 4}, {1, 17}, {1, 5}, {1, 17}}, 6},
      {"three balls", Mode::Plain, 3, {3, 17}, {{1, 6}, {1, 17}}, 17},
      {"green ball, three balls", Mode::Green, 3, {7, 1}, {{1, 10}, {1, 17}}, 1},
      {"green ball needs a 7", Mode::Green, 3, {3}, {{1, 10}}, 0},
      {"explosive ball", Mode::Explosive, 1, {7, 14}, {{1, 8}, {1, 17}}, 14},
  };
  for (const Roll& r : rolls) {
    SCOPED_TRACE(r.name);
    g.capsuleList.clear();
    g.ballCount = r.ballCount;
    setMode(r.mode);
    std::deque<int> answers(r.answers.begin(), r.answers.end());
    std::vector<std::pair<int, int>> asked;
    scriptIntDraws([&](int low, int high) {
      if (low == 50 && high == 80) return 60;  // the capsule's sway
      asked.push_back({low, high});
      if (answers.empty()) return low;
      const int value = answers.front();
      answers.pop_front();
      return value;
    });

    rollCapsuleDrop(3, 9);

    EXPECT_EQ(asked, r.bounds);
    const auto capsules = objectsOf<Capsule>(g.capsuleList);
    if (r.capsuleKind == 0) {
      EXPECT_TRUE(capsules.empty());
    } else {
      ASSERT_EQ(capsules.size(), 1u);
      EXPECT_EQ(capsules[0]->kind, r.capsuleKind);
      // From the cell's top-left corner.
      EXPECT_FLOAT_EQ(capsules[0]->x, 96.0f);
      EXPECT_FLOAT_EQ(capsules[0]->y, 144.0f);
    }
  }
}

}  // namespace
}  // namespace bf::test
