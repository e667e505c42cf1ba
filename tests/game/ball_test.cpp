// The ball: paddle bounces, the serve's first contact, the magnet, the death
// effect, steering, walls and loss at the bottom.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "entities/ball.h"
#include "entities/trail.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

// The expected angles and contact points below are worked out for the paddle scale set here. A
// ball made by flying joins g.ballList and g.ballCount by itself, which is why the table tests
// clear both before each row.
class BallTest : public PlayfieldTest {
 protected:
  void SetUp() override {
    PlayfieldTest::SetUp();
    g.paddleScale = 1.3f;
  }
  // A ball in flight.
  std::shared_ptr<Ball> flying(float x, float y, int angle) { return Ball::create(x, y, 0, angle); }
  // Counts over every draw recorded so far, not only the latest update's, so a test compares
  // running totals.
  int ballDraws() const {
    int count = 0;
    for (const DrawCall& c : headless.display->calls()) count += c.image == g.ballImage;
    return count;
  }
};

struct Bounce {
  const char* name;
  float x;
  int serving;
  float angle;
};

// A bounce gives 90 - 52 * offset / half-width: 67.6 to the right gives 38, a third of that about
// 72.67. A ball still serving gets 60 whichever end it touches, and the contact ends its serve.
TEST_F(BallTest, PaddleContactAimsByWhereTheBallTouchesAndTheServesFirstContactGivesSixty) {
  // Paddle centre 320, half-width 52 x 1.3 = 67.6.
  const Bounce bounces[] = {
      {"centre", 320.0f, 0, 90.0f},
      {"right end", 387.6f, 0, 38.0f},
      {"left end", 252.4f, 0, 142.0f},
      {"a third of the way right", 320.0f + 67.6f / 3, 0, 90.0f - 52.0f / 3},
      {"served, right end", 387.6f, 1, 60.0f},
      {"served, left end", 252.4f, 1, 60.0f},
  };
  for (const Bounce& b : bounces) {
    SCOPED_TRACE(b.name);
    g.ballList.clear();
    g.ballCount = 0;
    headless.audio->clearPlays();
    auto ball = flying(b.x, 462.0f, 270);
    ball->serving = b.serving;

    ball->update();

    EXPECT_NEAR(ball->angle, b.angle, 1e-3);
    EXPECT_EQ(ball->serving, 0);
    EXPECT_EQ(ball->held, 0);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"pop"});
    EXPECT_LT(ball->y, 462.0f) << "it leaves upward in the same update";
  }
}

TEST_F(BallTest, ARestingBallRidesThePaddleUntilAClickServesIt) {
  auto ball = Ball::create(320.0f, 462.0f, 1, 45);
  g.paddleX = 200;
  ball->update();
  EXPECT_EQ(ball->launched, 0);
  EXPECT_FLOAT_EQ(ball->x, 200.0f);
  EXPECT_FLOAT_EQ(ball->y, 462.0f);
  EXPECT_TRUE(g.trailList.empty()) << "a resting ball leaves no trail";

  // With no lives left a click does not serve, and it is not used up.
  g.lives = 0;
  headless.input->click(kMouseLeft);
  ball->update();
  EXPECT_EQ(ball->launched, 0);
  // No second click is made: the earlier one is still waiting and serves the ball now.
  g.lives = 1;
  ball->update();
  EXPECT_EQ(ball->launched, 1);
  // The 45 given at creation does not last: the update that launches the ball also gives it the
  // serve's 60 and ends serving.
  EXPECT_FLOAT_EQ(ball->angle, 60.0f);
  EXPECT_EQ(ball->serving, 0);
  EXPECT_FALSE(g.trailList.empty());
}

TEST_F(BallTest, MagnetCatchesSilentlyHoldsAtItsOffsetAndReleasesAtThatOffsetsAngle) {
  g.magnetActive = 1;
  auto ball = flying(350.0f, 462.0f, 270);  // lands 30 right of the centre
  ball->update();
  EXPECT_EQ(ball->held, 1);
  EXPECT_EQ(ball->holdOffset, 30);
  EXPECT_FLOAT_EQ(ball->x, 350.0f);
  EXPECT_FLOAT_EQ(ball->y, 462.0f);

  // It rides with the paddle at its offset, and leaves no trail while held.
  g.paddleX = 200;
  // Two updates with the paddle moved, so that an offset measured afresh would show: 350 - 200 is
  // 150, not 30.
  ball->update();
  ball->update();
  EXPECT_EQ(ball->held, 1);
  EXPECT_EQ(ball->holdOffset, 30);
  EXPECT_FLOAT_EQ(ball->x, 230.0f);
  EXPECT_TRUE(g.trailList.empty());

  // The death effect does not let a held ball go.
  g.deathActive = 1;
  g.paddleX = 250;
  ball->update();
  EXPECT_EQ(ball->held, 1);
  EXPECT_FLOAT_EQ(ball->x, 280.0f);
  g.deathActive = 0;

  // The offset kept since the catch sets the angle by the same rule as a bounce: 90 - 52 * 30 /
  // 67.6 is about 66.92.
  headless.input->setButton(kMouseLeft, true);
  ball->update();
  EXPECT_EQ(ball->held, 0);
  EXPECT_EQ(ball->holdOffsetTaken, 0);
  EXPECT_NEAR(ball->angle, 90.0f - 52.0f * 30.0f / 67.6f, 1e-3);
  EXPECT_LT(ball->y, 462.0f);
  EXPECT_TRUE(soundsPlayed().empty()) << "the magnet's catch and release are silent";
}

TEST_F(BallTest, DeathEffectLetsTheBallThroughAndALostBallIsDrawnOnceMore) {
  g.deathActive = 1;
  // 468 is already below the contact height but short of the loss line at 475. The test counts on
  // a step of at least 3.5 and under 7, so that the first update leaves the ball in play and the
  // second loses it.
  auto ball = flying(320.0f, 468.0f, 270);
  Ball::updateAll(g.ballList);
  EXPECT_FLOAT_EQ(ball->angle, 270.0f);
  EXPECT_TRUE(soundsPlayed().empty());
  EXPECT_EQ(g.ballCount, 1);

  Ball::updateAll(g.ballList);  // crosses y 475
  // The test's own pointer keeps the ball readable after the list has dropped it.
  EXPECT_GE(ball->y, 475.0f);
  EXPECT_EQ(g.ballCount, 0);
  EXPECT_TRUE(g.ballList.empty());
  EXPECT_EQ(ballDraws(), 2);

  Ball::updateAll(g.ballList);
  EXPECT_EQ(ballDraws(), 2);
}

struct Steering {
  float force;
  float firstAngle, secondAngle;
  float forceAfter;
};

// A turn costs 0.015 of the force and is refused at 0.99 but made at 1.0. From 5.0 both balls turn
// and 4.97 is left; from 1.0 the first leaves 0.985, so the second stays at 150. Down is 270, so
// 30 falls to 29.5 while 150 rises to 150.5.
TEST_F(BallTest, SteeringTurnsEachBallHalfADegreeTowardDownWhileTheSharedForceLasts) {
  const Steering cases[] = {
      {5.0f, 29.5f, 150.5f, 4.97f},
      {1.0f, 29.5f, 150.0f, 0.985f},  // the first ball leaves too little for the second
      {0.99f, 30.0f, 150.0f, 0.99f},
  };
  headless.input->setButton(kMouseRight, true);
  // No time passes, which keeps the balls in place, yet the turn and its cost still apply: both
  // count per update, not per second.
  g.frameDelta = 0.0f;
  for (const Steering& s : cases) {
    SCOPED_TRACE(s.force);
    g.ballList.clear();
    g.ballCount = 0;
    auto right = flying(100.0f, 300.0f, 30);
    auto left = flying(300.0f, 300.0f, 150);
    g.force = s.force;
    Ball::updateAll(g.ballList);
    EXPECT_FLOAT_EQ(right->angle, s.firstAngle);
    EXPECT_FLOAT_EQ(left->angle, s.secondAngle);
    EXPECT_NEAR(g.force, s.forceAfter, 1e-5);
  }

  // Straight down it wavers by half a degree.
  g.ballList.clear();
  g.ballCount = 0;
  g.force = 9.0f;
  auto down = flying(100.0f, 300.0f, 270);
  down->update();
  // Exactly 270 is turned past down, and the next update turns it back, so the angle does not
  // settle while the button is held.
  EXPECT_FLOAT_EQ(down->angle, 270.5f);
  down->update();
  EXPECT_FLOAT_EQ(down->angle, 270.0f);
}

struct Wall {
  const char* name;
  float x, y;
  int angle;
  float xAfter, yAfter, angleAfter;
  int pops;
};

// The top turns an angle a into 360 - a, a side into 180 - a, brought into 0..360. In the corner
// both act in one update: 45 becomes 315, then 225, with a pop for each.
TEST_F(BallTest, WallsPutTheBallBackAndReflectIt) {
  const Wall walls[] = {
      {"top", 300, 4, 45, 300, 5, 315, 1},
      {"top, exactly at 5", 300, 5, 135, 300, 5, 225, 1},
      {"right", 635, 200, 30, 634, 200, 150, 1},
      {"left", 4, 200, 150, 5, 200, 30, 1},
      {"top right corner", 636, 2, 45, 634, 5, 225, 2},
      {"open space", 300, 200, 45, 300, 200, 45, 0},
  };
  // Without movement, the position after the update is exactly where the wall puts the ball back.
  g.frameDelta = 0.0f;
  for (const Wall& w : walls) {
    SCOPED_TRACE(w.name);
    g.ballList.clear();
    g.ballCount = 0;
    headless.audio->clearPlays();
    auto ball = flying(w.x, w.y, w.angle);
    ball->update();
    EXPECT_FLOAT_EQ(ball->x, w.xAfter);
    EXPECT_FLOAT_EQ(ball->y, w.yAfter);
    EXPECT_FLOAT_EQ(ball->angle, w.angleAfter);
    EXPECT_EQ(soundsPlayed(), std::vector<std::string>(size_t(w.pops), "pop"));
  }
}

TEST_F(BallTest, EachBallLeavesATrailInItsLooksColourAndTheLastBallUpdatedIsRemembered) {
  struct Look {
    int green, explosive;
    int red, greenValue, blue;
  };
  const Look looks[] = {{0, 0, 155, 155, 155}, {1, 0, 100, 255, 100}, {0, 1, 255, 120, 20}};
  for (const Look& look : looks) {
    g.trailList.clear();
    g.ballList.clear();
    g.ballCount = 0;
    g.greenBallActive = look.green;
    g.explosiveBallActive = look.explosive;
    flying(100.5f, 200.5f, 10);
    auto last = flying(400.7f, 300.9f, 200);
    Ball::updateAll(g.ballList);
    const auto trails = objectsOf<Trail>(g.trailList);
    ASSERT_EQ(trails.size(), 2u);
    // The second trail belongs to the ball made second. The trail keeps the fraction of the
    // position, while the remembered one below is cut to whole numbers.
    EXPECT_FLOAT_EQ(trails[1]->x, last->x);
    EXPECT_FLOAT_EQ(trails[1]->y, last->y);
    EXPECT_EQ(trails[1]->red, look.red);
    EXPECT_EQ(trails[1]->green, look.greenValue);
    EXPECT_EQ(trails[1]->blue, look.blue);
    EXPECT_EQ(g.lastBallX, int(last->x));
    EXPECT_EQ(g.lastBallY, int(last->y));
    EXPECT_EQ(g.lastBallAngle, 200);
  }
}

TEST_F(BallTest, ADirectionThatIsNoNumberDoesNotHangTheUpdate) {
  // Never reached in play; bringing such an angle into 0..360 by adding and
  // subtracting 360 would loop for ever.
  for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                    std::numeric_limits<float>::quiet_NaN()}) {
    auto ball = flying(320.0f, 200.0f, 0);
    // Set by hand, since flying takes only a whole number.
    ball->angle = bad;
    ball->update();
    // A comparison with NaN is false, so a NaN left in place fails here too.
    EXPECT_GE(ball->angle, 0.0f);
    EXPECT_LT(ball->angle, 360.0f);
    ball->remove();
  }
}

}  // namespace
}  // namespace bf::test
