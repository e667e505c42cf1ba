// writeGallery: one sheet showing every picture enlarged on a dark and a light
// backdrop, the originals at their own size, and three mock levels under
// different background tints, composed the way the game draws them.
#include <cmath>

#include "art/art.h"
#include "art/pictures.h"
#include "art/png_io.h"

namespace assetgen {
namespace {

// Looks count from 1 but the vector from 0, so look n sits at bricks[n - 1]. Tint, stretch and
// blending are applied only when drawing, so one loaded set serves both sheets and all three
// levels.
struct Sprites {
  Picture background, paddle, rpaddle, ball, unbreakable, anim, circle;
  std::vector<Picture> bricks;    // looks 1..9
  std::vector<Picture> capsules;  // in capsuleNames() order
};

// Stops at the first picture that fails to load: the && chain short-circuits and both loops test
// ok. After a false return s may be partly filled and must not be drawn from.
bool loadAll(const std::string& dir, Sprites& s) {
  bool ok = loadPng(dir + "/gfx/background/1.png", s.background) &&
            loadPng(dir + "/gfx/special/paddle.png", s.paddle) &&
            loadPng(dir + "/gfx/special/rpaddle.png", s.rpaddle) &&
            loadPng(dir + "/gfx/special/ball.png", s.ball) &&
            loadPng(dir + "/gfx/special/unbreakable.png", s.unbreakable) &&
            loadPng(dir + "/gfx/special/anim_brick.png", s.anim) &&
            loadPng(dir + "/gfx/special/circle.png", s.circle);
  for (int i = 1; ok && i <= 9; ++i) {
    s.bricks.emplace_back();
    ok = loadPng(dir + "/gfx/bricks/" + std::to_string(i) + ".png", s.bricks.back());
  }
  for (const std::string& name : capsuleNames()) {
    if (!ok) break;
    s.capsules.emplace_back();
    ok = loadPng(dir + "/gfx/powerups/" + name + ".png", s.capsules.back());
  }
  return ok;
}

// Draws `src` centred at (cx, cy), stretched by (sx, sy) with nearest sampling,
// its colour multiplied by `tint`, at `alpha`, blended normally or added as light.
void drawSprite(Picture& dst, const Picture& src, float cx, float cy, float sx, float sy,
                Color tint, float alpha, bool additive) {
  float hw = float(src.width) * sx / 2, hh = float(src.height) * sy / 2;
  // Rounding outward takes in every pixel the sprite touches, even partly. Pixels off the target
  // are skipped in the loops, so a sprite may hang over any edge.
  int x0 = int(std::floor(cx - hw)), x1 = int(std::ceil(cx + hw));
  int y0 = int(std::floor(cy - hh)), y1 = int(std::ceil(cy + hh));
  for (int y = y0; y < y1; ++y) {
    if (y < 0 || y >= dst.height) continue;
    for (int x = x0; x < x1; ++x) {
      if (x < 0 || x >= dst.width) continue;
      // Maps the centre of the target pixel back into the source. A 32-wide brick at cx 26 and
      // scale 1 covers x 10 to 41: x 10 gives u = floor(0.5) = 0 and x 41 gives 31. Both scales
      // must be above zero.
      int u = int(std::floor((float(x) + 0.5f - (cx - hw)) / sx));
      int v = int(std::floor((float(y) + 0.5f - (cy - hh)) / sy));
      // The outward rounding can include an edge pixel whose centre lies outside the sprite; it
      // has no source pixel to read.
      if (u < 0 || v < 0 || u >= src.width || v >= src.height) continue;
      const uint8_t* s = &src.rgba[(size_t(v) * size_t(src.width) + size_t(u)) * 4];
      uint8_t* d = &dst.rgba[(size_t(y) * size_t(dst.width) + size_t(x)) * 4];
      float a = float(s[3]) / 255.0f * alpha;
      const float t[3] = {tint.r, tint.g, tint.b};
      for (int k = 0; k < 3; ++k) {
        float c = float(s[k]) * t[k];
        // A black tint makes c zero, so normal blending only darkens the target by 1 - a. That
        // turns a sprite into a shadow of its own shape. The tint's alpha is not used; only the
        // alpha argument fades a sprite.
        float out = additive ? float(d[k]) + c * a : c * a + float(d[k]) * (1 - a);
        // Added light can pass 255, so the sum is clamped before it is narrowed to a byte.
        d[k] = uint8_t(std::lround(std::clamp(out, 0.0f, 255.0f)));
      }
      d[3] = 255;
    }
  }
}

// Every picture enlarged three times, then at its own size, on one backdrop.
Picture sheet(const Sprites& s, Color backdrop) {
  Picture p = solidPicture(1960, 420, backdrop);
  int x = 20;
  for (const Picture& b : s.bricks) {
    blit(p, enlarge(b, 3), x, 20);
    // A tripled brick is 96 wide, which leaves a gap of 8. After nine looks x is 956, where the
    // hard brick goes.
    x += 104;
  }
  blit(p, enlarge(s.unbreakable, 3), x, 20);
  blit(p, enlarge(s.anim, 3), x + 104, 20);
  blit(p, enlarge(s.paddle, 3), 1280, 20);
  blit(p, enlarge(s.rpaddle, 3), 1620, 20);
  blit(p, enlarge(s.ball, 3), 1280, 90);
  blit(p, enlarge(s.circle, 3), 1340, 90);
  for (size_t i = 0; i < s.capsules.size(); ++i) {
    // Nine to a row: a tripled capsule is 120 by 60, so steps of 132 and 72 leave 12 between them.
    // Two rows end at y 222, clear of the originals at 250.
    blit(p, enlarge(s.capsules[i], 3), 20 + int(i % 9) * 132, 90 + int(i / 9) * 72);
  }
  // Originals.
  x = 20;
  for (const Picture& b : s.bricks) {
    blit(p, b, x, 250);
    x += 40;
  }
  blit(p, s.unbreakable, x, 250);
  blit(p, s.anim, x + 40, 250);
  blit(p, s.paddle, x + 100, 250);
  blit(p, s.rpaddle, x + 220, 250);
  blit(p, s.ball, x + 340, 252);
  blit(p, s.circle, x + 370, 242);
  for (size_t i = 0; i < s.capsules.size(); ++i) blit(p, s.capsules[i], 20 + int(i) * 48, 290);
  // The pictures the game stretches, at the paddle's narrowest and widest.
  drawSprite(p, s.paddle, 400, 360, 0.7f, 1, {1, 1, 1, 1}, 1, false);
  drawSprite(p, s.paddle, 560, 360, 1.9f, 1, {1, 1, 1, 1}, 1, false);
  drawSprite(p, s.rpaddle, 760, 360, 1.9f, 1, {1, 1, 1, 1}, 1, false);
  // Enlarged first and then stretched sideways only, so it shows 5.7 times as wide but three times
  // as high.
  drawSprite(p, enlarge(s.paddle, 3), 1400, 360, 1.9f, 1, {1, 1, 1, 1}, 1, false);
  return p;
}

// A level as the game would show it: tinted backdrop, shadows, bricks, paddle,
// a served ball with its trail, and a few capsules.
Picture mockLevel(const Sprites& s, Color tint, const int looks[4], int seed) {
  Picture p = solidPicture(640, 480, {0, 0, 0, 1});
  drawSprite(p, s.background, 320, 240, 1, 1, tint, 1, false);
  // 0 is an empty cell, 1 to 4 pick an entry of looks, 6 is explosive and 30 is hard. The tests
  // run in order, so rows 8 and 2 place their special bricks before the diamond test can empty the
  // cell. With seed 0, column 3 of row 5 gives 7 + 6 = 13, within 14, and so kind 1 + 5 % 4 = 2.
  auto kindAt = [seed](int col, int row) {
    if (row < 2 || row > 13 || col < 1 || col > 18) return 0;
    if (row == 8 && (col + seed) % 5 == 0) return 6;
    if (row == 2 && col % 3 == 0) return 30;
    if (std::abs(col - 10) + std::abs(row - 8) * 2 > 14 + seed) return 0;
    return 1 + (row + col / 6) % 4;
  };
  const Color white{1, 1, 1, 1};
  // Shadows get a full pass of their own, because each lies 10 right and 8 down of its brick and
  // would otherwise darken neighbours already drawn. One look serves for all of them, as the
  // bricks share an outline.
  for (int col = 0; col < 20; ++col) {
    for (int row = 0; row < 20; ++row) {
      if (kindAt(col, row) != 0) {
        drawSprite(p, s.bricks[size_t(looks[0] - 1)], float(32 * col + 26), float(16 * row + 16), 1, 1,
                   {0, 0, 0, 1}, 0.5f, false);
      }
    }
  }
  for (int col = 0; col < 20; ++col) {
    for (int row = 0; row < 20; ++row) {
      int k = kindAt(col, row);
      float x = float(32 * col + 16), y = float(16 * row + 8);
      if (k >= 1 && k <= 4) drawSprite(p, s.bricks[size_t(looks[k - 1] - 1)], x, y, 1, 1, white, 1, false);
      if (k == 30) drawSprite(p, s.unbreakable, x, y, 1, 1, white, 1, false);
      if (k == 6) {
        Color glow{0.85f, 0.85f, 0.85f, 1};
        // Drawn twice: first added as light, so the backdrop shines through, then blended at 0.7
        // to bring back the brick's own colours.
        drawSprite(p, s.anim, x, y, 1, 1, glow, 1, true);
        drawSprite(p, s.anim, x, y, 1, 1, glow, 0.7f, false);
      }
    }
  }
  drawSprite(p, s.paddle, 300, 473, 1.3f, 1, white, 1, false);
  for (int i = 14; i >= 1; --i) {
    float t = float(i);
    // The trail runs down and left from the ball. Its alpha falls from about 0.23 beside the ball
    // to about 0.017 at the far end; dividing by 15 keeps the fourteenth dot just above zero.
    drawSprite(p, s.circle, 360 - t * 4.0f, 380 + t * 4.0f, 0.27f, 0.27f, {0.61f, 0.61f, 0.61f, 1},
               0.25f * (1 - t / 15), true);
  }
  drawSprite(p, s.ball, 360, 380, 1, 1, white, 1, false);
  drawSprite(p, s.ball, 300, 462, 1, 1, white, 1, false);
  for (int i = 0; i < 4; ++i) {
    // Steps of four spread the choice over the list, and the remainder wraps it: with 18 capsules,
    // seed 2 picks 10, 14, 0 and 4.
    size_t k = size_t((seed * 5 + i * 4) % int(s.capsules.size()));
    drawSprite(p, s.capsules[k], 110.0f + 140.0f * float(i), 340.0f + 25.0f * float(i % 2), 1, 1,
               white, 1, false);
  }
  return p;
}

}  // namespace

bool writeGallery(const std::string& dataDir, const std::string& file) {
  Sprites s;
  if (!loadAll(dataDir, s)) return false;
  Picture out = solidPicture(1960, 1380, hex(0x101014));
  blit(out, sheet(s, hex(0x15171e)), 0, 0);
  blit(out, sheet(s, hex(0xdcdfe6)), 0, 420);
  const int looks[3][4] = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 1, 6, 2}};
  const Color tints[3] = {{150 / 255.0f, 150 / 255.0f, 150 / 255.0f, 1},
                          {40 / 255.0f, 100 / 255.0f, 150 / 255.0f, 1},
                          {150 / 255.0f, 70 / 255.0f, 20 / 255.0f, 1}};
  // Each level is 640 wide, so steps of 650 leave 10 between them. They start at 890, below the
  // two sheets of 420 each.
  for (int i = 0; i < 3; ++i) blit(out, mockLevel(s, tints[i], looks[i], i), 10 + i * 650, 890);
  return savePng(file, out);
}

}  // namespace assetgen
