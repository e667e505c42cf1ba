// The ball's brick sweep: which cells it strikes, the reflection across the
// axis just moved along, the green ball passing through, where nothing is
// tested, and turned bricks colliding with their turned shape.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "entities/ball.h"
#include "entities/brick_sweep.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

class BrickSweepTest : public PlayfieldTest {
 protected:
  std::shared_ptr<Ball> ballAt(float x, float y, int angle) {
    g.ballList.clear();
    g.ballCount = 0;
    return Ball::create(x, y, 0, angle);
  }
};

TEST_F(BrickSweepTest, ReflectsAcrossTheAxisItJustMovedAlong) {
  g.frameDelta = 0.0f;
  // Brick (5, 7) spans x 160..191 and y 112..127.
  g.brickGrid[5][7] = 1;
  auto ball = ballAt(193.0f, 120.0f, 150);
  sweepBricks(*ball, SweepAxis::X);
  EXPECT_FLOAT_EQ(ball->angle, 30.0f);
  EXPECT_EQ(g.brickGrid[5][7], 0);

  g.brickGrid[5][7] = 1;
  ball = ballAt(176.0f, 130.0f, 60);
  sweepBricks(*ball, SweepAxis::Y);
  EXPECT_FLOAT_EQ(ball->angle, -60.0f) << "brought into range by the next update, not here";
}

TEST_F(BrickSweepTest, StrikesAtMostOneBrickPerColumnTopFirstAndStepsOnAfterEach) {
  // The ball straddles columns 1 and 2 and rows 0 and 1.
  g.brickGrid[1][0] = 1;
  g.brickGrid[1][1] = 1;
  g.brickGrid[2][1] = 1;
  g.frameDelta = 0.001f;
  auto ball = ballAt(64.0f, 20.0f, 90);

  sweepBricks(*ball, SweepAxis::Y);

  EXPECT_EQ(g.brickGrid[1][0], 0);
  EXPECT_EQ(g.brickGrid[1][1], 1) << "the column is left after its first strike";
  EXPECT_EQ(g.brickGrid[2][1], 0);
  EXPECT_EQ(g.score, 100);
  // Two reflections bring the direction back; each strike stepped the ball on
  // along the direction it had just been given (down, then up again).
  EXPECT_FLOAT_EQ(ball->angle, 90.0f);
  EXPECT_NEAR(ball->y, 20.0f, 1e-4);
  EXPECT_EQ(g.ballCol, 2);
  EXPECT_EQ(g.ballRow, 1);
}

TEST_F(BrickSweepTest, ExtraStepAfterAStrikeMovesAFullFramesStep) {
  g.brickGrid[5][7] = 1;
  g.frameDelta = 0.01f;
  g.ballSpeedFactor = 2.0f;
  auto ball = ballAt(176.0f, 130.0f, 90);
  sweepBricks(*ball, SweepAxis::Y);
  EXPECT_FLOAT_EQ(ball->angle, -90.0f);
  EXPECT_NEAR(ball->y, 130.0f + 2.0f * 260.0f * 0.01f, 1e-3);
  EXPECT_NEAR(ball->x, 176.0f, 1e-3);
}

struct PassThrough {
  int green;
  int kind;
  bool bounces;
};

TEST_F(BrickSweepTest, GreenBallPassesThroughWhatItBreaksAndBouncesOffHardBricksThatSurvive) {
  const PassThrough cases[] = {
      {0, 1, true},  {1, 1, false}, {1, 2, false},  {1, 6, false},  {1, 7, false},
      {1, 5, false}, {1, 8, false}, {1, 9, false}, {1, 10, true}, {1, 30, true},
      {0, 4, true},
  };
  g.frameDelta = 0.0f;
  for (const PassThrough& p : cases) {
    SCOPED_TRACE("kind " + std::to_string(p.kind) + (p.green ? " green" : " plain"));
    g.brickGrid = {};
    g.greenBallActive = p.green;
    g.brickGrid[5][7] = p.kind;
    auto ball = ballAt(176.0f, 130.0f, 60);
    sweepBricks(*ball, SweepAxis::Y);
    EXPECT_FLOAT_EQ(ball->angle, p.bounces ? -60.0f : 60.0f);
  }
}

struct Untested {
  const char* name;
  float x, y;
  int col, row;  // a brick the ball's picture overlaps
  bool struck;
};

TEST_F(BrickSweepTest, NothingIsTestedPastTheRightWallOrFromRowNineteenDown) {
  const Untested cases[] = {
      {"just inside the right edge", 639.9f, 100.0f, 19, 6, true},
      {"at x 640", 640.0f, 100.0f, 19, 6, false},
      {"bottom of row 18", 176.0f, 303.9f, 5, 18, true},
      {"row 19", 176.0f, 304.0f, 5, 18, false},
  };
  g.frameDelta = 0.0f;
  for (const Untested& u : cases) {
    SCOPED_TRACE(u.name);
    g.brickGrid = {};
    g.brickGrid[u.col][u.row] = 2;
    auto ball = ballAt(u.x, u.y, 45);
    sweepBricks(*ball, SweepAxis::X);
    EXPECT_EQ(g.brickGrid[u.col][u.row], u.struck ? 1 : 2);
  }
}

struct Turned {
  const char* name;
  float dx, dy;  // the ball's centre from the brick's centre
  float brickAngle;
  bool struck;
};

TEST_F(BrickSweepTest, TurnedBrickCollidesWithItsTurnedShape) {
  // The generated pictures: a round ball and a 32 x 16 brick.
  g.ballImage = loadImage(std::string(BRICKFALL_DATA_DIR) + "/gfx/special/ball.png", 5);
  g.brickImage1 = loadImage(std::string(BRICKFALL_DATA_DIR) + "/gfx/bricks/1.png");
  ASSERT_NE(g.ballImage, 0);
  ASSERT_NE(g.brickImage1, 0);
  const Turned cases[] = {
      {"beside the long side's end, flat", 19, 0, 0.0f, true},
      {"beside the long side's end, upright", 19, 0, 90.0f, false},
      {"below the middle, flat", 0, 14, 0.0f, false},
      {"below the middle, upright", 0, 14, 90.0f, true},
      {"below the middle, upside down", 0, 14, 180.0f, false},
  };
  g.frameDelta = 0.0f;
  for (const Turned& t : cases) {
    SCOPED_TRACE(t.name);
    g.brickGrid = {};
    g.brickAngle = {};
    g.brickGrid[5][7] = 2;
    g.brickAngle[5][7] = t.brickAngle;
    auto ball = ballAt(176.0f + t.dx, 120.0f + t.dy, 45);
    sweepBricks(*ball, SweepAxis::X);
    EXPECT_EQ(g.brickGrid[5][7], t.struck ? 1 : 2);
  }
}

}  // namespace
}  // namespace bf::test
