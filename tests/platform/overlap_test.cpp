// imagesOverlap against plain per-pixel references: the same fixed-point
// transform walked one pixel at a time, and an exact floating-point one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>

#include "platform/image.h"
#include "platform/overlap.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "png_fixtures.h"

namespace bf {
namespace {

struct Pose {
  int image = 0;
  int x = 0, y = 0;
  int frame = 0;
  float rotation = 0.0f, scaleX = 1.0f, scaleY = 1.0f;
};

bool overlap(const Pose& a, const Pose& b) {
  return imagesOverlap(a.image, a.x, a.y, a.frame, a.rotation, a.scaleX, a.scaleY, b.image, b.x,
                       b.y, b.frame, b.rotation, b.scaleX, b.scaleY);
}

// Screen pixels within this box around the handle hold everything the pose covers.
void reach(const Pose& p, int64_t& left, int64_t& top, int64_t& right, int64_t& bottom) {
  const Image& image = *findImage(p.image);
  double far = std::hypot(std::max<double>(image.handleX, image.frameWidth - image.handleX),
                          std::max<double>(image.handleY, image.frameHeight - image.handleY));
  int64_t r = int64_t(std::ceil(far * std::max(std::fabs(p.scaleX), std::fabs(p.scaleY)))) + 2;
  left = p.x - r;
  right = p.x + r;
  top = p.y - r;
  bottom = p.y + r;
}

// The fixed-point transform, evaluated afresh at every pixel.
bool coveredFixed(const Placement& p, int64_t px, int64_t py) {
  const int shift = kOverlapFractionBits + 1;
  int64_t a = 2 * (px - p.x) + 1, b = 2 * (py - p.y) + 1;
  int64_t u = a * p.ux + b * p.uy + 2 * p.handleX;
  int64_t v = a * p.vx + b * p.vy + 2 * p.handleY;
  if (u < 0 || v < 0) return false;
  u >>= shift;
  v >>= shift;
  return u < p.mask->width && v < p.mask->height && p.mask->solid(int(u), int(v));
}

// The exact transform in double precision; `edge` is how close the pixel
// centre lands to a source pixel's border.
struct ExactPose {
  explicit ExactPose(const Pose& p) : pose(p), image(*findImage(p.image)) {
    double r = double(p.rotation) * std::numbers::pi / 180.0;
    c = std::cos(r);
    s = std::sin(r);
  }
  bool covered(int64_t px, int64_t py, double& edge) const {
    double qx = double(px - pose.x) + 0.5, qy = double(py - pose.y) + 0.5;
    double u = (c * qx - s * qy) / pose.scaleX + image.handleX;
    double v = (s * qx + c * qy) / pose.scaleY + image.handleY;
    edge = std::min(std::fabs(u - std::round(u)), std::fabs(v - std::round(v)));
    return u >= 0 && v >= 0 && image.masks[size_t(pose.frame)].solid(int(u), int(v));
  }
  Pose pose;
  const Image& image;
  double c = 1, s = 0;
};

struct Verdicts {
  bool fixed = false;
  bool exact = false;
  int offEdgeDisagreements = 0;  // pixels where the two transforms differ away from a border
};

Verdicts reference(const Pose& a, const Pose& b) {
  Placement pa, pb;
  EXPECT_TRUE(placeImage(a.image, a.x, a.y, a.frame, a.rotation, a.scaleX, a.scaleY, pa));
  EXPECT_TRUE(placeImage(b.image, b.x, b.y, b.frame, b.rotation, b.scaleX, b.scaleY, pb));
  int64_t l0, t0, r0, b0, l1, t1, r1, b1;
  reach(a, l0, t0, r0, b0);
  reach(b, l1, t1, r1, b1);
  const ExactPose xa(a), xb(b);
  Verdicts out;
  for (int64_t py = std::max(t0, t1); py <= std::min(b0, b1); ++py)
    for (int64_t px = std::max(l0, l1); px <= std::min(r0, r1); ++px) {
      bool fa = coveredFixed(pa, px, py), fb = coveredFixed(pb, px, py);
      double ea, eb;
      bool ca = xa.covered(px, py, ea), cb = xb.covered(px, py, eb);
      if ((fa != ca && ea > 1e-3) || (fb != cb && eb > 1e-3)) ++out.offEdgeDisagreements;
      out.fixed = out.fixed || (fa && fb);
      out.exact = out.exact || (ca && cb);
    }
  return out;
}

class OverlapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearImages();
    setImageMaskColor(0, 0, 0);
    setImageAutoMidHandle(true);
    ball = addImage("ball", test::discPixels(12), 12, 12, kImageMasked);
    brick = addImage("brick", std::vector<uint8_t>(32 * 16 * 4, 255), 32, 16, kImageMasked);
    paddle = addImage("paddle", test::roundedRectPixels(104, 16, 6), 104, 16, kImageMasked);
    capsule = addImage("capsule", test::pillPixels(32, 16), 32, 16, kImageMasked);
    // Odd sizes put the centred handle on half pixels.
    odd = addImage("odd", test::roundedRectPixels(13, 7, 3), 13, 7, kImageMasked);
    setImageAutoMidHandle(false);
    corner = addImage("corner", test::pillPixels(9, 5), 9, 5, kImageMasked);
  }
  void TearDown() override {
    clearImages();
    setImageAutoMidHandle(false);
  }
  int ball = 0, brick = 0, paddle = 0, capsule = 0, odd = 0, corner = 0;
};

TEST_F(OverlapTest, BallAgainstBrickAtKnownPlaces) {
  // The ball covers screen columns 94..105 at (100, 100); the brick at x
  // covers x - 16 .. x + 15, so it touches at 121 and is one pixel clear at 122.
  EXPECT_TRUE(overlap({ball, 100, 100}, {brick, 121, 100}));
  EXPECT_FALSE(overlap({ball, 100, 100}, {brick, 122, 100}));
  // Corner to corner the disc's rounding keeps them apart.
  EXPECT_FALSE(overlap({ball, 100, 100}, {brick, 120, 113}));
  EXPECT_TRUE(overlap({ball, 100, 100}, {brick, 117, 110}));
  // Turned by 90 degrees the brick is 16 wide and 32 high.
  EXPECT_TRUE(overlap({ball, 100, 100}, {brick, 113, 100, 0, 90.0f}));
  EXPECT_FALSE(overlap({ball, 100, 100}, {brick, 114, 100, 0, 90.0f}));
  EXPECT_FALSE(overlap({ball, 100, 100}, {brick, 100, 123, 0, 90.0f}));
  EXPECT_TRUE(overlap({ball, 100, 100}, {brick, 100, 121, 0, 90.0f}));
}

TEST_F(OverlapTest, RotationScaleAndMirrorFollowTheDrawingConvention) {
  // An 8x8 picture, centred handle, with one solid pixel right of the handle;
  // a 1x1 probe with its handle at its corner covers exactly one screen pixel.
  setImageAutoMidHandle(true);
  std::vector<uint8_t> arrow(8 * 8 * 4, 0);
  arrow[(4 * 8 + 7) * 4 + 3] = 255;
  int pointer = addImage("pointer", arrow, 8, 8, 0);
  setImageAutoMidHandle(false);
  int probe = addImage("probe", {255, 255, 255, 255}, 1, 1, 0);

  struct Case {
    float rotation, scaleX, scaleY;
    int px, py;  // the one screen pixel (relative to the handle) that is covered
  };
  const Case cases[] = {
      {0, 1, 1, 3, 0},     {90, 1, 1, 0, -4},  {-90, 1, 1, -1, 3}, {270, 1, 1, -1, 3},
      {180, 1, 1, -4, -1}, {450, 1, 1, 0, -4}, {0, -1, 1, -4, 0},  {0, 1, -1, 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << " " << c.scaleX << " " << c.scaleY);
    Pose p{pointer, 200, 200, 0, c.rotation, c.scaleX, c.scaleY};
    int hits = 0;
    for (int y = -8; y <= 8; ++y)
      for (int x = -8; x <= 8; ++x) {
        bool hit = overlap(p, {probe, 200 + x, 200 + y});
        hits += hit;
        if (hit) {
          EXPECT_TRUE(x == c.px && y == c.py) << x << "," << y;
        }
      }
    EXPECT_EQ(hits, 1);
  }
  // Doubled in x the pixel covers two screen columns, 6 and 7 right of the handle.
  Pose wide{pointer, 200, 200, 0, 0.0f, 2.0f, 1.0f};
  EXPECT_TRUE(overlap(wide, {probe, 206, 200}));
  EXPECT_TRUE(overlap(wide, {probe, 207, 200}));
  EXPECT_FALSE(overlap(wide, {probe, 205, 200}));
  EXPECT_FALSE(overlap(wide, {probe, 208, 200}));
}

TEST_F(OverlapTest, NothingOverlapsForBadHandlesFramesOrScales) {
  Pose b{brick, 100, 100};
  EXPECT_TRUE(overlap({ball, 100, 100}, b));
  EXPECT_FALSE(overlap({0, 100, 100}, b));
  EXPECT_FALSE(overlap({99, 100, 100}, b));
  EXPECT_FALSE(overlap({ball, 100, 100, 1}, b));
  EXPECT_FALSE(overlap({ball, 100, 100, -1}, b));
  EXPECT_FALSE(overlap({ball, 100, 100, 0, 0.0f, 0.0f, 1.0f}, b));
  EXPECT_FALSE(overlap({ball, 100, 100, 0, 0.0f, 1.0f, NAN}, b));
  EXPECT_FALSE(overlap({ball, 100, 100, 0, INFINITY, 1.0f, 1.0f}, b));
  EXPECT_FALSE(overlap(b, {ball, 100, 100, 0, 0.0f, 1e-6f, 1.0f}));
}

TEST_F(OverlapTest, EachFrameUsesItsOwnMask) {
  // Two 8x8 frames: frame 0 empty, frame 1 solid.
  std::vector<uint8_t> rgba(16 * 8 * 4, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) rgba[(size_t(y) * 16 + x) * 4 + 3] = 255;
  int anim = addImage("anim", rgba, 16, 8, 0, 8, 8, 0, 2);
  EXPECT_FALSE(overlap({anim, 100, 100, 0}, {brick, 100, 100}));
  EXPECT_TRUE(overlap({anim, 100, 100, 1}, {brick, 100, 100}));
  EXPECT_FALSE(overlap({anim, 100, 100, 2}, {brick, 100, 100}));
}

TEST_F(OverlapTest, FastPathsMatchTheGeneralWalkAtEveryOffset) {
  // The word compare (both plain) and the mixed walk (one plain) against the
  // walk of both, at every relative offset where the frames meet: rows of two
  // 64-bit words, half-pixel handles, mirrored, turned and stretched partners.
  struct Case {
    int plain;
    Pose other;
  };
  const Case cases[] = {
      {paddle, {paddle}},          {paddle, {ball}},
      {capsule, {paddle}},         {odd, {corner}},
      {corner, {paddle}},          {odd, {odd}},
      {ball, {brick, 0, 0, 0, 37.0f}},
      {ball, {paddle, 0, 0, 0, 0.0f, 1.9f, 1.0f}},
      {capsule, {paddle, 0, 0, 0, 0.0f, -1.3f, 1.0f}},
      {paddle, {odd, 0, 0, 0, 200.0f, 0.7f, 1.6f}},
      {odd, {capsule, 0, 0, 0, 90.0f, 1.0f, 1.0f}},
  };
  int compared = 0, overlapping = 0;
  for (const Case& c : cases) {
    Placement pa, probe;
    ASSERT_TRUE(placeImage(c.plain, 300, 200, 0, 0.0f, 1.0f, 1.0f, pa));
    ASSERT_TRUE(placeImage(c.other.image, 300, 200, 0, c.other.rotation, c.other.scaleX,
                           c.other.scaleY, probe));
    const int64_t rx = (pa.right - pa.left + probe.right - probe.left) / 2 + 6;
    const int64_t ry = (pa.bottom - pa.top + probe.bottom - probe.top) / 2 + 6;
    for (int64_t dy = -ry; dy <= ry; ++dy)
      for (int64_t dx = -rx; dx <= rx; ++dx) {
        Pose other = c.other;
        other.x = 300 + int(dx);
        other.y = 200 + int(dy);
        Placement pb;
        ASSERT_TRUE(placeImage(other.image, other.x, other.y, 0, other.rotation, other.scaleX,
                               other.scaleY, pb));
        const bool general = overlapGeneral(pa, pb);
        const bool fast = pb.identity() ? overlapUnrotated(pa, pb) : overlapMixed(pa, pb);
        ASSERT_EQ(fast, general) << c.plain << "/" << other.image << " " << dx << "," << dy;
        ASSERT_EQ(overlap({c.plain, 300, 200}, other), general);
        ASSERT_EQ(overlap(other, {c.plain, 300, 200}), general);
        ++compared;
        overlapping += general;
      }
  }
  EXPECT_GT(overlapping, compared / 10);
  EXPECT_LT(overlapping, compared * 9 / 10);
}

// A transform placed again gets its covered pixels as a screen-aligned mask;
// every bit of it must be the fixed-point formula's answer for that pixel, and
// a slot taken over by another shape must not leave a stale mask in use.
TEST_F(OverlapTest, RememberedCoversMatchTheFormulaPixelForPixel) {
  const Pose turned[] = {{brick, 0, 0, 0, 37.0f},          {odd, 0, 0, 0, 200.0f, 0.7f, 1.6f},
                         {capsule, 0, 0, 0, 90.0f},       {corner, 0, 0, 0, 301.5f},
                         {ball, 0, 0, 0, 0.0f, -1.0f, 1.0f}, {brick, 0, 0, 0, 12.0f, 1.3f, 0.8f}};
  int withCover = 0;
  for (const Pose& pose : turned) {
    for (const int x : {0, 311, -7}) {
      Placement p;
      ASSERT_TRUE(placeImage(pose.image, x, 95, 0, pose.rotation, pose.scaleX, pose.scaleY, p));
      ASSERT_TRUE(placeImage(pose.image, x, 95, 0, pose.rotation, pose.scaleX, pose.scaleY, p));
      if (p.cover == nullptr) continue;
      ++withCover;
      for (int64_t py = p.top - 2; py <= p.bottom + 2; ++py)
        for (int64_t px = p.left - 2; px <= p.right + 2; ++px) {
          const bool bit = p.cover->solid(int(px - p.x - p.coverLeft), int(py - p.y - p.coverTop));
          ASSERT_EQ(bit, coveredFixed(p, px, py)) << pose.image << " at " << px << "," << py;
        }
    }
  }
  EXPECT_GE(withCover, 12);

  // Fill every cache slot with other shapes; the old placement must fall back to the walk.
  Placement kept, plain;
  ASSERT_TRUE(placeImage(brick, 300, 200, 0, 37.0f, 1.0f, 1.0f, kept));
  ASSERT_TRUE(placeImage(brick, 300, 200, 0, 37.0f, 1.0f, 1.0f, kept));
  ASSERT_NE(kept.cover, nullptr);
  ASSERT_TRUE(placeImage(ball, 300, 200, 0, 0.0f, 1.0f, 1.0f, plain));
  const bool before = overlapMixed(plain, kept);
  for (int angle = 1; angle < 200; ++angle) {
    Placement other;
    ASSERT_TRUE(placeImage(capsule, 0, 0, 0, float(angle), 1.0f, 1.0f, other));
    ASSERT_TRUE(placeImage(capsule, 0, 0, 0, float(angle), 1.0f, 1.0f, other));
  }
  EXPECT_EQ(overlapMixed(plain, kept), before);
  EXPECT_EQ(overlapGeneral(plain, kept), before);
}

TEST_F(OverlapTest, ANewPictureUnderAnOldHandleIsNotMistakenForTheOld) {
  // Turned placements are remembered by picture; after the store is refilled
  // the same handle and angle must describe the new picture.
  Pose turned{1, 100, 100, 0, 37.0f};
  ASSERT_EQ(ball, 1);
  EXPECT_TRUE(overlap(turned, {brick, 100, 100}));
  clearImages();
  std::vector<uint8_t> ring(40 * 40 * 4, 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x)
      if (x < 2 || y < 2 || x >= 38 || y >= 38) ring[(size_t(y) * 40 + x) * 4 + 3] = 255;
  setImageAutoMidHandle(true);
  ASSERT_EQ(addImage("hollow", ring, 40, 40, 0), 1);
  int dot = addImage("dot", std::vector<uint8_t>(4 * 4 * 4, 255), 4, 4, 0);
  EXPECT_FALSE(overlap(turned, {dot, 100, 100}));
  EXPECT_TRUE(overlap(turned, {dot, 100, 100 - 23}));
}

// Random poses for a pair, then the place along a random direction where the
// two stop overlapping; both sides of that edge and one more pixel out are checked.
TEST_F(OverlapTest, MatchesPerPixelReferencesAtTouchingAndNearMissPlaces) {
  struct PairSetup {
    int a, b;
    bool turnA, turnB, scaleA, scaleB;
  };
  const PairSetup setups[] = {
      {ball, brick, false, true, false, false},   {ball, paddle, false, false, false, true},
      {capsule, paddle, false, false, false, true}, {ball, paddle, true, true, true, true},
      {capsule, brick, true, true, true, true},   {odd, corner, true, true, true, true},
  };
  Pcg32 random;
  random.seed(2024);
  int cases = 0, touching = 0, exactDiffers = 0;
  for (const PairSetup& setup : setups) {
    for (int n = 0; n < 360; ++n) {
      auto pose = [&](int image, bool turn, bool scale) {
        Pose p{image, 0, 0};
        if (turn) {
          int kind = random.nextInt(0, 3);
          p.rotation = kind == 0 ? float(n) : kind == 1 ? float(90 * random.nextInt(-4, 4))
                                                       : random.nextReal(-720.0f, 720.0f);
        }
        if (scale) {
          p.scaleX = random.nextReal(0.5f, 2.0f) * (random.nextInt(0, 4) == 0 ? -1.0f : 1.0f);
          p.scaleY = random.nextInt(0, 1) ? p.scaleX : random.nextReal(0.5f, 2.0f);
          if (random.nextInt(0, 3) == 0) p.scaleX = 1.9f;
        }
        return p;
      };
      Pose a = pose(setup.a, setup.turnA, setup.scaleA);
      Pose b = pose(setup.b, setup.turnB, setup.scaleB);
      b.x = 320;
      b.y = 240;
      double heading = random.nextReal(0.0f, 360.0f) * std::numbers::pi / 180.0;
      auto placeA = [&](int distance) {
        a.x = b.x + int(std::lround(distance * std::cos(heading)));
        a.y = b.y - int(std::lround(distance * std::sin(heading)));
      };
      int distance = 0;
      for (placeA(distance); overlap(a, b) && distance < 400; placeA(++distance)) {
      }
      for (int d = std::max(0, distance - 1); d <= distance + 1; ++d) {
        placeA(d);
        Verdicts ref = reference(a, b);
        bool got = overlap(a, b);
        ASSERT_EQ(got, ref.fixed) << "pair " << setup.a << "/" << setup.b << " case " << n
                                  << " distance " << d;
        ASSERT_EQ(ref.offEdgeDisagreements, 0);
        exactDiffers += ref.exact != got;
        touching += got;
        ++cases;
      }
    }
  }
  EXPECT_GT(touching, cases / 4);
  // The exact transform disagrees only where a pixel centre lands on a
  // source pixel's border (checked above); report how often that decides.
  std::printf("[ overlap  ] %d placements, %d overlapping, %d differ from the exact "
              "transform only on pixel borders\n",
              cases, touching, exactDiffers);
  RecordProperty("exact_border_differences", exactDiffers);
}

}  // namespace
}  // namespace bf
