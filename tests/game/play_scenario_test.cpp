// Whole frames of play: a click serves the ball, it flies up leaving trail
// sprites, breaks a brick for 50 points with debris, and once it falls past
// the paddle a life is lost and a new ball waits on the paddle.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/ball.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "game/frame_loop.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

class PlayScenarioTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    startFirstLevel();
    // The served ball leaves at 60 degrees and meets the underside of brick
    // (15, 8); the brick at (0, 0) keeps the level going.
    g.brickGrid = {};
    g.brickGrid[15][8] = 1;
    g.brickGrid[0][0] = 2;
    headless.display->clear();
    headless.audio->clearPlays();
  }
  // One 16 ms frame.
  bool frame() {
    headless.clock->advance(16);
    return runFrame();
  }
  std::shared_ptr<Ball> onlyBall() const {
    const auto balls = objectsOf<Ball>(g.ballList);
    return balls.size() == 1 ? balls[0] : nullptr;
  }
  GameState& g = game();
};

TEST_F(PlayScenarioTest, ServeBreakABrickAndLoseTheBall) {
  // The ball waits on the paddle until the click.
  ASSERT_TRUE(frame());
  auto ball = onlyBall();
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->launched, 0);
  EXPECT_FLOAT_EQ(ball->y, 462.0f);

  headless.input->click(kMouseLeft);
  ASSERT_TRUE(frame());
  EXPECT_EQ(ball->launched, 1);
  EXPECT_FLOAT_EQ(ball->angle, 60.0f);
  EXPECT_LT(ball->y, 462.0f);
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"pop"});

  // Out of the ball's way from now on.
  headless.input->setPointer(80, 240);
  int frames = 0;
  while (g.score == 0 && frames < 300) {
    ASSERT_TRUE(frame());
    ++frames;
    // Every frame in flight leaves a sprite where the ball now is, and the
    // sprites left before are drawn ahead of the ball.
    const auto trails = objectsOf<Trail>(g.trailList);
    ASSERT_FALSE(trails.empty());
    EXPECT_FLOAT_EQ(trails.back()->x, ball->x);
    EXPECT_FLOAT_EQ(trails.back()->y, ball->y);
    const std::vector<DrawCall> drawn = headless.display->lastFrame();
    int circlesBeforeBall = 0, circlesAfterBall = 0;
    bool ballDrawn = false;
    for (const DrawCall& c : drawn) {
      if (c.image == g.ballImage && c.y > 30.0f) ballDrawn = true;  // not the HUD's icon
      if (c.image == g.circleImage) (ballDrawn ? circlesAfterBall : circlesBeforeBall) += 1;
    }
    EXPECT_TRUE(ballDrawn);
    EXPECT_GE(circlesBeforeBall, int(trails.size()) - 1);
    EXPECT_EQ(circlesAfterBall, 0);
  }
  ASSERT_EQ(g.score, 50) << "after " << frames << " frames";
  EXPECT_EQ(g.brickGrid[15][8], 0);
  EXPECT_EQ(g.brickGrid[0][0], 2);
  EXPECT_EQ(soundsPlayed().back(), "broken");
  // Reflected down and to the right by the brick's underside; the next update
  // brings the angle into range.
  EXPECT_FLOAT_EQ(ball->angle, -60.0f);
  const auto debris = objectsOf<Particle>(g.particleList);
  ASSERT_EQ(debris.size(), 1u);
  EXPECT_EQ(debris[0]->kind, 1);
  EXPECT_NEAR(debris[0]->x, 496.0f, 2.0f);
  EXPECT_NEAR(debris[0]->y, 136.0f, 2.0f);

  // The ball comes down far from the paddle: the life goes in that frame.
  frames = 0;
  while (g.lives == 3 && frames < 600) {
    ASSERT_TRUE(frame());
    ++frames;
  }
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(g.score, 50);
  EXPECT_EQ(g.ballCount, 1);
  auto serve = onlyBall();
  ASSERT_TRUE(serve);
  EXPECT_NE(serve, ball);
  EXPECT_EQ(serve->serving, 1);
  EXPECT_EQ(serve->launched, 0);
  EXPECT_TRUE(g.trailList.empty());
  EXPECT_TRUE(g.capsuleList.empty());
  EXPECT_EQ(mouseX(), 320);
}

}  // namespace
}  // namespace bf::test
