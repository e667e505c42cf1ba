// Debris particles: the screen edges that remove them, whole-degree spin with
// truncation, gravity on counted frames, the picture of each kind, and the
// drawing state they leave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "entities/particle.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

class ParticleTest : public PlayfieldTest {
 protected:
  // A particle at rest at (x, y): no speed, so only the test's settings move it.
  std::shared_ptr<Particle> still(float x, float y, int kind = 1, int rotation = 0) {
    auto p = Particle::create(x, y, kind, rotation);
    p->vx = 0.0f;
    p->vy = 0.0f;
    return p;
  }
};

TEST_F(ParticleTest, FliesOffInARandomDirectionAtFiftyTwoPixelsASecond) {
  for (int i = 0; i < 20; ++i) {
    auto p = Particle::create(100, 100, 1, 0);
    EXPECT_NEAR(std::hypot(p->vx, p->vy), 0.2f, 1e-5);
  }
}

struct Edge {
  const char* name;
  float x, y;
  bool kept;
};

TEST_F(ParticleTest, RemovedAtTheLeftRightAndBottomEdgesButNotAtTheTop) {
  const Edge edges[] = {
      {"x exactly 0", 0.0f, 200.0f, true},
      {"just left of 0", -0.01f, 200.0f, false},
      {"just left of 640", 639.99f, 200.0f, true},
      {"x exactly 640", 640.0f, 200.0f, false},
      {"just above 480", 300.0f, 479.99f, true},
      {"y exactly 480", 300.0f, 480.0f, false},
      {"far above the top", 300.0f, -200.0f, true},
  };
  g.frameDelta = 0.0f;
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.name);
    g.particleList.clear();
    headless.display->clear();
    still(e.x, e.y);
    Particle::updateAll(g.particleList);
    EXPECT_EQ(!g.particleList.empty(), e.kept);
    // A removed particle is not drawn in its last update.
    EXPECT_EQ(headless.display->calls().size(), e.kept ? 1u : 0u);
  }
}

TEST_F(ParticleTest, ReachingExactlyXSixHundredFortyByMovingRemovesIt) {
  auto p = still(575.0f, 200.0f);
  p->vx = 0.25f;  // 65 pixels a second
  g.frameDelta = 1.0f;
  Particle::updateAll(g.particleList);
  EXPECT_FLOAT_EQ(p->x, 640.0f);
  EXPECT_TRUE(g.particleList.empty());
}

TEST_F(ParticleTest, DebrisThrownOverTheTopFallsBackUnderGravity) {
  auto p = still(300.0f, 2.0f);
  p->vy = -0.2f;
  g.frameDelta = 0.016f;
  float highest = p->y;
  for (int frame = 0; frame < 400 && !g.particleList.empty(); ++frame) {
    g.frameCounter = (frame + 1) % 11;
    Particle::updateAll(g.particleList);
    highest = std::min(highest, p->y);
  }
  EXPECT_LT(highest, 0.0f);
  EXPECT_TRUE(g.particleList.empty()) << "gone at the bottom";
  EXPECT_GE(p->y, 480.0f);
}

TEST_F(ParticleTest, GravityPullsOnlyOnTheCountedFrame) {
  auto p = still(300.0f, 100.0f);
  g.frameDelta = 0.0f;
  for (int counter : {1, 5, 10}) {
    g.frameCounter = counter;
    Particle::updateAll(g.particleList);
  }
  EXPECT_FLOAT_EQ(p->vy, 0.0f);
  g.frameCounter = 0;
  Particle::updateAll(g.particleList);
  EXPECT_FLOAT_EQ(p->vy, 0.15f);
  Particle::updateAll(g.particleList);
  EXPECT_FLOAT_EQ(p->vy, 0.30f) << "per counted frame, whatever its length";
}

TEST_F(ParticleTest, SpinStaysInWholeDegreesTruncatedTowardZero) {
  // 16 ms frames add 4.16 degrees: 5 whole degrees while the sum is still
  // negative, 4 once it is not.
  auto p = still(300.0f, 100.0f, 1, -10);
  g.frameDelta = 0.016f;
  std::vector<int> rotations;
  for (int i = 0; i < 4; ++i) {
    Particle::updateAll(g.particleList);
    rotations.push_back(p->rotation);
  }
  EXPECT_EQ(rotations, (std::vector<int>{-5, 0, 4, 8}));

  // Frames shorter than 1/260 s do not turn it at all.
  g.frameDelta = 0.0035f;
  Particle::updateAll(g.particleList);
  Particle::updateAll(g.particleList);
  EXPECT_EQ(p->rotation, 8);
}

TEST_F(ParticleTest, DrawsTheKindsPictureTurnedAtAThirdOfTheSceneAlpha) {
  const int none = -1;
  struct Picture {
    int kind;
    int image;
  };
  const Picture pictures[] = {
      {1, g.brickImage1},       {2, g.brickImage2},      {3, g.brickImage3},
      {4, g.brickImage4},       {5, g.unbreakableImage}, {6, g.animBrickImage},
      {7, none},                {8, g.unbreakableImage}, {30, g.unbreakableImage},
      {31, none},               {0, none},
  };
  g.frameDelta = 0.0f;
  g.sceneAlpha = 0.6f;
  for (const Picture& pic : pictures) {
    SCOPED_TRACE("kind " + std::to_string(pic.kind));
    g.particleList.clear();
    headless.display->clear();
    auto p = still(300.0f, 100.0f, pic.kind, 33);
    Particle::updateAll(g.particleList);
    const auto& calls = headless.display->calls();
    if (pic.image == none) {
      EXPECT_TRUE(calls.empty());
    } else {
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].image, pic.image);
      EXPECT_FLOAT_EQ(calls[0].x, 300.0f);
      EXPECT_FLOAT_EQ(calls[0].state.rotation, 33.0f);
      EXPECT_FLOAT_EQ(calls[0].state.alpha, 0.35f * 0.6f);
    }
    // Seen or not, it moves on and keeps its rotation and alpha set.
    EXPECT_FALSE(g.particleList.empty());
    EXPECT_FLOAT_EQ(currentDrawState().rotation, 33.0f);
    EXPECT_FLOAT_EQ(currentDrawState().alpha, 0.35f * 0.6f);
  }
}

}  // namespace
}  // namespace bf::test
