// The generated pictures as the game loads them: sizes, the shared outlines the
// collision tests rely on, the paddle and ball contact, and clean alpha.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace bf {
namespace {

const std::string kData = BRICKFALL_DATA_DIR;

const char* const kCapsules[] = {"green_ball", "exp_ball",   "invisible",  "slow_ball", "fast_ball",
                                 "extra_life", "fall_down",  "magnet",     "grow_pad",  "shrink_pad",
                                 "rotating",   "multi_ball", "death",      "score_up",  "random",
                                 "8ball",      "mblur",      "warp_level"};

class Pictures : public ::testing::Test {
 protected:
  // The game's own loading set-up: magenta mask, centred handles.
  void SetUp() override {
    clearImages();
    setMaskColor(255, 0, 255);
    setAutoMidHandle(1);
  }
  void TearDown() override { clearImages(); }

  int load(const std::string& path, int flags = kImageDefaultFlags) {
    int h = loadImage(kData + "/" + path, flags);
    EXPECT_NE(h, 0) << path;
    return h;
  }
  const PixelMask& mask(int handle) { return findImage(handle)->masks.at(0); }
};

bool sameMask(const PixelMask& a, const PixelMask& b) {
  return a.width == b.width && a.height == b.height && a.words == b.words;
}

int solidCount(const PixelMask& m) {
  int n = 0;
  for (int y = 0; y < m.height; ++y)
    for (int x = 0; x < m.width; ++x) n += m.solid(x, y);
  return n;
}

std::vector<std::string> brickPaths() {
  std::vector<std::string> v;
  for (int i = 1; i <= 9; ++i) v.push_back("gfx/bricks/" + std::to_string(i) + ".png");
  return v;
}

TEST_F(Pictures, EveryPictureLoadsAtItsSize) {
  struct Case {
    std::string path;
    int width, height, flags;
  };
  std::vector<Case> cases = {
      {"gfx/background/1.png", 640, 480, kImageDefaultFlags},
      {"gfx/special/paddle.png", 104, 16, 5},
      {"gfx/special/rpaddle.png", 104, 16, 5},
      {"gfx/special/ball.png", 12, 12, 5},
      {"gfx/special/unbreakable.png", 32, 16, kImageDefaultFlags},
      {"gfx/special/anim_brick.png", 32, 16, kImageDefaultFlags},
      {"gfx/special/circle.png", 32, 32, kImageDefaultFlags},
  };
  for (const std::string& p : brickPaths()) cases.push_back({p, 32, 16, kImageDefaultFlags});
  for (const char* c : kCapsules)
    cases.push_back({std::string("gfx/powerups/") + c + ".png", 40, 20, kImageDefaultFlags});
  for (const Case& c : cases) {
    int h = load(c.path, c.flags);
    ASSERT_NE(h, 0);
    EXPECT_EQ(imageWidth(h), c.width) << c.path;
    EXPECT_EQ(imageHeight(h), c.height) << c.path;
  }
}

// Every brick collides with the shape of the level's first look, and every
// shadow has that shape too, so all brick pictures must share one outline that
// fills its cell.
TEST_F(Pictures, AllBricksShareOneFullOutline) {
  std::vector<std::string> paths = brickPaths();
  paths.push_back("gfx/special/unbreakable.png");
  paths.push_back("gfx/special/anim_brick.png");
  const PixelMask first = mask(load(paths[0]));
  EXPECT_GE(solidCount(first), 32 * 16 - 16) << "the brick outline should fill its cell";
  EXPECT_TRUE(first.solid(0, 8) && first.solid(31, 8) && first.solid(16, 0) && first.solid(16, 15));
  for (size_t i = 1; i < paths.size(); ++i) {
    EXPECT_TRUE(sameMask(first, mask(load(paths[i])))) << paths[i];
  }
}

// The catch test uses the green_ball picture for every kind.
TEST_F(Pictures, AllCapsulesShareTheCatchOutline) {
  const PixelMask catchShape = mask(load("gfx/powerups/green_ball.png"));
  EXPECT_GT(solidCount(catchShape), 40 * 20 / 2);
  for (const char* c : kCapsules) {
    EXPECT_TRUE(sameMask(catchShape, mask(load(std::string("gfx/powerups/") + c + ".png")))) << c;
  }
}

// Both paddles show the same outline, so the magnet picture never looks wider
// or narrower than the paddle the ball actually bounces off.
TEST_F(Pictures, MagnetPaddleHasThePaddleOutline) {
  EXPECT_TRUE(sameMask(mask(load("gfx/special/paddle.png", 5)),
                       mask(load("gfx/special/rpaddle.png", 5))));
}

// A ball resting on the paddle (centre y 462 over the paddle at 473) must touch
// it in the pixel test at every paddle width, also near the paddle's ends, so a
// served or returning ball bounces; one clearly above it must not.
TEST_F(Pictures, RestingBallTouchesThePaddleAtEveryWidth) {
  int ball = load("gfx/special/ball.png", 5);
  int paddle = load("gfx/special/paddle.png", 5);
  for (float s : {0.7f, 1.3f, 1.9f}) {
    SCOPED_TRACE(s);
    EXPECT_TRUE(imagesOverlap(ball, 320, 462, 0, 0, 1, 1, paddle, 320, 473, 0, 0, s, 1));
    for (float t : {-0.9f, 0.9f}) {
      int x = 320 + int(t * 52 * s);
      EXPECT_TRUE(imagesOverlap(ball, x, 462, 0, 0, 1, 1, paddle, 320, 473, 0, 0, s, 1)) << t;
    }
    EXPECT_FALSE(imagesOverlap(ball, 320, 450, 0, 0, 1, 1, paddle, 320, 473, 0, 0, s, 1));
  }
}

// Pixels straight from the file, before any masking.
struct Raw {
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  uint8_t alpha(int x, int y) const { return rgba[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3]; }
};

Raw readRaw(const std::string& path) {
  Raw r;
  EXPECT_TRUE(decodePng(kData + "/" + path, r.rgba, r.width, r.height)) << path;
  return r;
}

// The loader masks (255, 0, 255) away, so no visible pixel may carry it.
TEST_F(Pictures, NoVisiblePixelUsesTheMaskColour) {
  std::vector<std::string> paths = brickPaths();
  for (const char* p : {"gfx/background/1.png", "gfx/special/paddle.png", "gfx/special/rpaddle.png",
                        "gfx/special/ball.png", "gfx/special/unbreakable.png",
                        "gfx/special/anim_brick.png", "gfx/special/circle.png"})
    paths.push_back(p);
  for (const char* c : kCapsules) paths.push_back(std::string("gfx/powerups/") + c + ".png");
  for (const std::string& p : paths) {
    Raw r = readRaw(p);
    int hits = 0;
    for (size_t i = 0; i < r.rgba.size(); i += 4)
      hits += r.rgba[i] == 255 && r.rgba[i + 1] == 0 && r.rgba[i + 2] == 255 && r.rgba[i + 3] > 0;
    EXPECT_EQ(hits, 0) << p;
  }
}

// The backdrop covers the previous frame, so it must be opaque everywhere, and
// bright enough that a dark multiply tint still shows its detail.
TEST_F(Pictures, BackgroundIsOpaqueAndBright) {
  Raw r = readRaw("gfx/background/1.png");
  ASSERT_EQ(r.width, 640);
  double sum = 0;
  int lo = 255, hi = 0;
  for (size_t i = 0; i < r.rgba.size(); i += 4) {
    ASSERT_EQ(r.rgba[i + 3], 255);
    int luma = (r.rgba[i] * 3 + r.rgba[i + 1] * 6 + r.rgba[i + 2]) / 10;
    sum += luma;
    lo = std::min(lo, luma);
    hi = std::max(hi, luma);
  }
  double mean = sum / (640.0 * 480.0);
  EXPECT_GT(mean, 170.0);
  EXPECT_GT(hi - lo, 40) << "the backdrop should carry visible detail";
}

// The trail dot is a soft glow: opaque-ish centre, alpha falling off outward to
// nothing at the corners.
TEST_F(Pictures, TrailDotFadesOutFromItsCentre) {
  Raw r = readRaw("gfx/special/circle.png");
  ASSERT_EQ(r.width, 32);
  EXPECT_GT(r.alpha(16, 16), 200);
  EXPECT_EQ(r.alpha(0, 0), 0);
  EXPECT_EQ(r.alpha(31, 31), 0);
  for (int x = 17; x < 31; ++x) EXPECT_LE(r.alpha(x, 16), r.alpha(x - 1, 16)) << x;
  EXPECT_GT(r.alpha(24, 16), 0);
  EXPECT_LT(r.alpha(24, 16), r.alpha(16, 16));
}

// Looks 2..4 stand for bricks that need more hits, so any two looks must be
// told apart at a glance: their average colours must differ clearly.
TEST_F(Pictures, BrickLooksAndCapsulesAreDistinct) {
  auto meanColour = [](const Raw& r) {
    std::vector<double> m(3, 0.0);
    for (size_t i = 0; i < r.rgba.size(); i += 4)
      for (int k = 0; k < 3; ++k) m[size_t(k)] += r.rgba[i + size_t(k)];
    for (double& v : m) v /= double(r.width * r.height);
    return m;
  };
  std::vector<std::vector<double>> looks;
  for (const std::string& p : brickPaths()) looks.push_back(meanColour(readRaw(p)));
  for (size_t a = 0; a < looks.size(); ++a) {
    for (size_t b = a + 1; b < looks.size(); ++b) {
      double d = std::hypot(looks[a][0] - looks[b][0], looks[a][1] - looks[b][1], looks[a][2] - looks[b][2]);
      EXPECT_GT(d, 30.0) << "looks " << a + 1 << " and " << b + 1;
    }
  }
  std::vector<std::vector<uint8_t>> capsules;
  for (const char* c : kCapsules) capsules.push_back(readRaw(std::string("gfx/powerups/") + c + ".png").rgba);
  for (size_t a = 0; a < capsules.size(); ++a)
    for (size_t b = a + 1; b < capsules.size(); ++b)
      EXPECT_NE(capsules[a], capsules[b]) << kCapsules[a] << " and " << kCapsules[b];
}

}  // namespace
}  // namespace bf
