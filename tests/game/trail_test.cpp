// Trail sprites: fading, drawing with light blending, the hidden band at the
// paddle, removal, and the drawing state each update leaves.
#include <gtest/gtest.h>

#include "entities/trail.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

class TrailTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    g.circleImage = loadImage("gfx/special/circle.png");
    ASSERT_NE(g.circleImage, 0);
    g.sceneAlpha = 0.5f;
    g.frameDelta = 0.1f;
    seedRandom(1);
  }
  GameState& g = game();
};

TEST_F(TrailTest, FadesAndDrawsALightDotThenPutsTheStateBack) {
  auto trail = Trail::create(100, 200, 100, 255, 100);
  EXPECT_GE(trail->life, 0.8f);
  EXPECT_LT(trail->life, 1.0f);
  trail->life = 0.9f;
  setRotation(12.0f);  // rotation is not the sprite's business

  Trail::updateAll(g.trailList);
  EXPECT_FLOAT_EQ(trail->life, 0.51f);
  const auto& calls = headless.display->calls();
  ASSERT_EQ(calls.size(), 1u);
  const DrawState& s = calls[0].state;
  EXPECT_EQ(calls[0].image, g.circleImage);
  EXPECT_EQ(s.blend, kBlendLight);
  EXPECT_FLOAT_EQ(s.alpha, 0.51f / 4 * 0.5f);
  EXPECT_EQ(s.red, 100);
  EXPECT_EQ(s.green, 255);
  EXPECT_FLOAT_EQ(s.scaleX, 0.27f);
  EXPECT_FLOAT_EQ(s.scaleY, 0.27f);

  const DrawState& after = currentDrawState();
  EXPECT_EQ(after.blend, kBlendAlpha);
  EXPECT_FLOAT_EQ(after.alpha, 1.0f);
  EXPECT_EQ(after.red, 255);
  EXPECT_EQ(after.blue, 255);
  EXPECT_FLOAT_EQ(after.scaleX, 1.0f);
  EXPECT_FLOAT_EQ(after.rotation, 12.0f);
}

TEST_F(TrailTest, SpritesAtThePaddleAreKeptUnseenAndAFadedSpriteGoesAfterOneLastDraw) {
  auto low = Trail::create(100, 470, 155, 155, 155);
  auto fading = Trail::create(100, 100, 155, 155, 155);
  low->life = 0.9f;
  fading->life = 0.2f;  // falls below 0 in this update

  Trail::updateAll(g.trailList);
  const auto& calls = headless.display->calls();
  ASSERT_EQ(calls.size(), 1u);  // only the fading sprite, at alpha 0
  EXPECT_FLOAT_EQ(calls[0].y, 100.0f);
  EXPECT_FLOAT_EQ(calls[0].state.alpha, 0.0f);
  EXPECT_EQ(fading->link->value, nullptr);
  EXPECT_NE(low->link->value, nullptr);

  headless.display->clear();
  Trail::updateAll(g.trailList);
  EXPECT_TRUE(headless.display->calls().empty());
}

}  // namespace
}  // namespace bf::test
