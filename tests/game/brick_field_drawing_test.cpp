// The brick field drawing: what it counts, what it draws with which state,
// the reveal of hidden bricks and the shared pulse of explosive bricks.
#include <gtest/gtest.h>

#include <vector>

#include "entities/brick_field_drawing.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

class BrickFieldDrawingTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    g.brickImage1 = loadImage("gfx/bricks/1.png");
    g.brickImage2 = loadImage("gfx/bricks/2.png");
    g.brickImage3 = loadImage("gfx/bricks/3.png");
    g.brickImage4 = loadImage("gfx/bricks/4.png");
    g.unbreakableImage = loadImage("gfx/special/unbreakable.png");
    g.animBrickImage = loadImage("gfx/special/anim_brick.png");
    ASSERT_NE(g.animBrickImage, 0);
    g.sceneAlpha = 1.0f;
  }
  std::vector<DrawCall> draw() {
    headless.display->clear();
    drawBrickField();
    return headless.display->calls();
  }
  GameState& g = game();
};

TEST_F(BrickFieldDrawingTest, CountsOnlyBreakableBricksAndShadowsAllButHidden) {
  // One cell of every kind a field can hold, and a kind 5.
  const int kinds[] = {1, 2, 3, 4, 5, 6, 7, 8, 30};
  for (int i = 0; i < 9; ++i) g.brickGrid[i][3] = kinds[i];
  g.brickGrid[20][3] = 1;  // the margin is never drawn or counted
  g.brickAngle[0][3] = -7.0f;

  const std::vector<DrawCall> calls = draw();
  EXPECT_EQ(g.bricksLeft, 5);  // 1, 2, 3, 4 and 6

  // Eight shadows in look 1, offset (10, 8), black at half alpha, turned like their bricks.
  for (int i = 0; i < 8; ++i) {
    const DrawCall& shadow = calls[size_t(i)];
    EXPECT_EQ(shadow.image, g.brickImage1);
    EXPECT_EQ(shadow.state.red, 0);
    EXPECT_FLOAT_EQ(shadow.state.alpha, 0.5f);
  }
  EXPECT_FLOAT_EQ(calls[0].x, 26.0f);
  EXPECT_FLOAT_EQ(calls[0].y, 64.0f);
  EXPECT_FLOAT_EQ(calls[0].state.rotation, -7.0f);
  EXPECT_FLOAT_EQ(calls[1].state.rotation, 0.0f);
  EXPECT_FLOAT_EQ(calls[7].x, 32 * 8 + 26.0f);  // kind 30 after skipping the hidden brick

  // Then the bricks, left to right: looks 1..4, hard, the explosive brick twice, hard, hard.
  std::vector<int> images;
  for (size_t i = 8; i < calls.size(); ++i) images.push_back(calls[i].image);
  const int hard = g.unbreakableImage, glow = g.animBrickImage;
  EXPECT_EQ(images, (std::vector<int>{g.brickImage1, g.brickImage2, g.brickImage3, g.brickImage4,
                                      hard, glow, glow, hard, hard}));
  EXPECT_FLOAT_EQ(calls[8].x, 16.0f);
  EXPECT_FLOAT_EQ(calls[8].y, 56.0f);
  EXPECT_FLOAT_EQ(calls[8].state.rotation, -7.0f);
  EXPECT_EQ(calls[8].state.red, 255);

  const DrawState& left = currentDrawState();
  EXPECT_EQ(left.blend, kBlendAlpha);
  EXPECT_EQ(left.red, 255);
  EXPECT_EQ(left.blue, 255);
  EXPECT_FLOAT_EQ(left.alpha, 1.0f);
  EXPECT_FLOAT_EQ(left.rotation, 0.0f);
}

TEST_F(BrickFieldDrawingTest, FieldOfHiddenAndHardBricksCountsNothing) {
  g.brickGrid[2][2] = 7;
  g.brickGrid[3][2] = 30;
  g.brickGrid[4][2] = 9;
  draw();
  EXPECT_EQ(g.bricksLeft, 0);
}

TEST_F(BrickFieldDrawingTest, InvisibleEffectRevealsHiddenBricksFromTheNextFrame) {
  g.brickGrid[2][2] = 7;
  g.invisibleActive = 1;
  std::vector<DrawCall> calls = draw();
  EXPECT_TRUE(calls.empty());  // neither shadow nor brick in the frame of the reveal
  EXPECT_EQ(g.bricksLeft, 0);
  EXPECT_EQ(g.brickGrid[2][2], 1);

  calls = draw();
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(g.bricksLeft, 1);
}

TEST_F(BrickFieldDrawingTest, ExplosiveBricksShareOnePulseAndScaleWithTheSceneAlpha) {
  g.brickGrid[1][1] = 6;
  g.brickGrid[2][1] = 6;
  g.sceneAlpha = 0.1f;
  g.pulseLastMs = milliseconds();
  g.pulseLevel = 100;

  // Within 28 ms the pulse stands still.
  headless.clock->advance(28);
  std::vector<DrawCall> calls = draw();
  EXPECT_EQ(g.pulseLevel, 100);
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_FLOAT_EQ(calls[0].state.alpha, 0.05f);  // shadow
  EXPECT_EQ(calls[2].state.blend, kBlendLight);
  EXPECT_EQ(calls[2].state.red, 255);  // 255 = 100 + 155
  EXPECT_FLOAT_EQ(calls[2].state.alpha, 0.1f);
  EXPECT_EQ(calls[3].state.blend, kBlendAlpha);
  EXPECT_FLOAT_EQ(calls[3].state.alpha, 0.07f);

  // One step for the first brick only; past 100 the pulse turns to falling.
  headless.clock->advance(1);
  draw();
  EXPECT_EQ(g.pulseLevel, 101);
  EXPECT_EQ(g.pulseFalling, 1);
  EXPECT_EQ(g.pulseLastMs, milliseconds());
  headless.clock->advance(29);
  calls = draw();
  EXPECT_EQ(g.pulseLevel, 100);
  EXPECT_EQ(calls[2].state.red, 255);  // 255 = 100 + 155, clamped
  EXPECT_FLOAT_EQ(currentDrawState().alpha, 0.1f);
}

}  // namespace
}  // namespace bf::test
