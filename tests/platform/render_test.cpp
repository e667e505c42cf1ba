// The GL renderer on SDL's offscreen driver: small scenes drawn into the
// 640x480 screen and read back pixel by pixel.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/font.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/gl_display.h"
#include "platform/services.h"

namespace bf {
namespace {

struct Rgb {
  int r, g, b;
};

std::vector<uint8_t> filled(int w, int h, Rgb c, int alpha = 255) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < px.size(); i += 4) {
    px[i] = static_cast<uint8_t>(c.r);
    px[i + 1] = static_cast<uint8_t>(c.g);
    px[i + 2] = static_cast<uint8_t>(c.b);
    px[i + 3] = static_cast<uint8_t>(alpha);
  }
  return px;
}

void setPixel(std::vector<uint8_t>& px, int w, int x, int y, Rgb c, int alpha = 255) {
  uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
  p[0] = static_cast<uint8_t>(c.r);
  p[1] = static_cast<uint8_t>(c.g);
  p[2] = static_cast<uint8_t>(c.b);
  p[3] = static_cast<uint8_t>(alpha);
}

DrawState stateWith(int blend, float alpha = 1.0f, Rgb tint = {255, 255, 255}) {
  DrawState s;
  s.blend = blend;
  s.alpha = alpha;
  s.red = static_cast<uint8_t>(tint.r);
  s.green = static_cast<uint8_t>(tint.g);
  s.blue = static_cast<uint8_t>(tint.b);
  return s;
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setImageAutoMidHandle(true);
    std::string error;
    display_ = makeOffscreenDisplay(error);
    ASSERT_NE(display_, nullptr) << error;
    ASSERT_TRUE(display_->open(640, 480));
    // A full-screen image drawn solid sets a known backdrop.
    screenImage_ = addImage("screen", filled(640, 480, {255, 255, 255}), 640, 480, 0);
  }
  void TearDown() override {
    setImageAutoMidHandle(false);
    setImageMaskColor(0, 0, 0);
  }

  void backdrop(Rgb c) {
    display_->drawImage(*findImage(screenImage_), screenImage_, 320, 240, 0,
                        stateWith(kBlendSolid, 1.0f, c));
  }
  void draw(int handle, float x, float y, const DrawState& state, int frame = 0) {
    display_->drawImage(*findImage(handle), handle, x, y, frame, state);
  }
  // Flips and reads the shown frame.
  void show() {
    display_->flip();
    ASSERT_TRUE(display_->readPixels(pixels_));
    ASSERT_EQ(pixels_.size(), 640u * 480u * 4u);
  }
  Rgb at(int x, int y) const {
    const uint8_t* p = &pixels_[(static_cast<size_t>(y) * 640 + x) * 4];
    return {p[0], p[1], p[2]};
  }

  std::shared_ptr<Display> display_;
  int screenImage_ = 0;
  std::vector<uint8_t> pixels_;
};

#define EXPECT_RGB_NEAR(actual, er, eg, eb, tol)                                  \
  do {                                                                            \
    const Rgb got_ = (actual);                                                    \
    EXPECT_NEAR(got_.r, (er), (tol));                                             \
    EXPECT_NEAR(got_.g, (eg), (tol));                                             \
    EXPECT_NEAR(got_.b, (eb), (tol));                                             \
  } while (0)

TEST_F(RenderTest, FreshScreenIsBlack) {
  show();
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    ASSERT_EQ(pixels_[i] | pixels_[i + 1] | pixels_[i + 2], 0) << "pixel " << i / 4;
    ASSERT_EQ(pixels_[i + 3], 255);
  }
}

// Each blend mode over the backdrop (100, 150, 200) with an opaque picture of
// colour (200, 100, 50).
TEST_F(RenderTest, BlendModesCombineWithTheScreen) {
  struct Case {
    const char* name;
    int blend;
    float alpha;
    Rgb tint;
    Rgb expected;
  };
  const Case cases[] = {
      {"alpha half", kBlendAlpha, 0.5f, {255, 255, 255}, {150, 125, 125}},
      {"alpha full, tinted", kBlendAlpha, 1.0f, {255, 128, 0}, {200, 50, 0}},
      {"alpha zero", kBlendAlpha, 0.0f, {255, 255, 255}, {100, 150, 200}},
      {"light half", kBlendLight, 0.5f, {255, 255, 255}, {200, 200, 225}},
      {"light saturates", kBlendLight, 1.0f, {255, 255, 255}, {255, 250, 250}},
      {"light zero", kBlendLight, 0.0f, {255, 255, 255}, {100, 150, 200}},
      {"shade", kBlendShade, 1.0f, {255, 255, 255}, {78, 59, 39}},
      {"solid ignores alpha", kBlendSolid, 0.25f, {255, 255, 255}, {200, 100, 50}},
      {"mask opaque", kBlendMask, 1.0f, {255, 255, 255}, {200, 100, 50}},
      {"mask below half", kBlendMask, 0.4f, {255, 255, 255}, {100, 150, 200}},
  };
  const int sprite = addImage("sprite", filled(16, 16, {200, 100, 50}), 16, 16, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backdrop({100, 150, 200});
    draw(sprite, 100, 100, stateWith(c.blend, c.alpha, c.tint));
    show();
    EXPECT_RGB_NEAR(at(100, 100), c.expected.r, c.expected.g, c.expected.b, 2);
    EXPECT_RGB_NEAR(at(120, 100), 100, 150, 200, 0);
  }
}

// Half-transparent picture pixels: alpha blending mixes them, the mask mode
// keeps only those at alpha >= 0.5 and draws them opaque, and the shade mode
// leaves the screen alone where the picture is transparent.
TEST_F(RenderTest, PictureAlphaPerBlendMode) {
  std::vector<uint8_t> px = filled(16, 16, {60, 255, 0}, 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) setPixel(px, 16, x, y, {60, 255, 0}, 200);
    for (int x = 8; x < 16; ++x) setPixel(px, 16, x, y, {60, 255, 0}, 100);
  }
  const int sprite = addImage("halves", px, 16, 16, 0);
  const int clear = addImage("clear", filled(16, 16, {0, 0, 0}, 0), 16, 16, 0);

  backdrop({200, 0, 0});
  draw(sprite, 100, 100, stateWith(kBlendMask));
  draw(sprite, 200, 100, stateWith(kBlendAlpha));
  draw(clear, 300, 100, stateWith(kBlendShade));
  show();
  EXPECT_RGB_NEAR(at(95, 100), 60, 255, 0, 1);
  EXPECT_RGB_NEAR(at(105, 100), 200, 0, 0, 0);
  EXPECT_RGB_NEAR(at(195, 100), 90, 200, 0, 2);
  EXPECT_RGB_NEAR(at(205, 100), 145, 100, 0, 2);
  EXPECT_RGB_NEAR(at(300, 100), 200, 0, 0, 0);
}

// A picture whose top half is red and bottom half blue, handle at its centre,
// turned by each angle: positive angles turn counter-clockwise on screen.
TEST_F(RenderTest, RotationTurnsCounterClockwise) {
  std::vector<uint8_t> px = filled(20, 20, {0, 0, 255});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) setPixel(px, 20, x, y, {255, 0, 0});
  const int sprite = addImage("updown", px, 20, 20, 0);
  struct Case {
    float angle;
    int redX, redY;  // a point 5 px from the centre that must be red
  };
  const Case cases[] = {{0, 0, -5}, {90, -5, 0}, {180, 0, 5}, {270, 5, 0}, {-90, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    backdrop({0, 0, 0});
    DrawState s = stateWith(kBlendAlpha);
    s.rotation = c.angle;
    draw(sprite, 200, 200, s);
    show();
    EXPECT_RGB_NEAR(at(200 + c.redX, 200 + c.redY), 255, 0, 0, 0);
    EXPECT_RGB_NEAR(at(200 - c.redX, 200 - c.redY), 0, 0, 255, 0);
  }
}

// Scale stretches about the handle; a negative scale mirrors.
TEST_F(RenderTest, ScaleStretchesAboutTheHandle) {
  std::vector<uint8_t> px = filled(10, 10, {0, 0, 255});
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 5; ++x) setPixel(px, 10, x, y, {255, 0, 0});
  const int sprite = addImage("leftright", px, 10, 10, 0);

  backdrop({0, 0, 0});
  DrawState s = stateWith(kBlendAlpha);
  s.scaleX = 3.0f;
  s.scaleY = 2.0f;
  draw(sprite, 200, 200, s);
  s.scaleX = -1.0f;
  s.scaleY = 1.0f;
  draw(sprite, 400, 200, s);
  show();
  // 30 x 20 pixels: x 185..214, y 190..209.
  EXPECT_RGB_NEAR(at(185, 190), 255, 0, 0, 0);
  EXPECT_RGB_NEAR(at(214, 209), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(at(184, 200), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(215, 200), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(200, 189), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(200, 210), 0, 0, 0, 0);
  // Mirrored: red on the right.
  EXPECT_RGB_NEAR(at(397, 200), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(at(402, 200), 255, 0, 0, 0);
}

// The screen keeps the last frame: a background at alpha 0.5 lets it show through.
TEST_F(RenderTest, ScreenIsNeverCleared) {
  backdrop({255, 0, 0});
  show();
  display_->drawImage(*findImage(screenImage_), screenImage_, 320, 240, 0,
                      stateWith(kBlendAlpha, 0.5f, {0, 0, 255}));
  show();
  EXPECT_RGB_NEAR(at(0, 0), 127, 0, 128, 2);
  EXPECT_RGB_NEAR(at(639, 479), 127, 0, 128, 2);
}

// Every pixel of two glyph cells matches the font's bit rows, tinted.
TEST_F(RenderTest, TextDrawsFontGlyphs) {
  backdrop({0, 0, 0});
  display_->drawText("Ag", 50, 60, stateWith(kBlendAlpha, 1.0f, {255, 255, 0}));
  show();
  for (int c = 0; c < 2; ++c) {
    const uint8_t* rows = glyphRows("Ag"[c]);
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        const bool ink = (rows[y] >> (7 - x)) & 1;
        const Rgb p = at(50 + c * 8 + x, 60 + y);
        ASSERT_EQ(p.r, ink ? 255 : 0) << "glyph " << c << " at " << x << "," << y;
        ASSERT_EQ(p.g, ink ? 255 : 0);
        ASSERT_EQ(p.b, 0);
      }
    }
  }
  // Nothing beyond the two cells.
  for (int y = 56; y < 80; ++y) EXPECT_EQ(at(66, y).r, 0);
}

TEST_F(RenderTest, TextFollowsAlphaAndBlend) {
  backdrop({0, 0, 100});
  display_->drawText("##", 10, 10, stateWith(kBlendAlpha, 0.5f));
  display_->drawText("##", 10, 40, stateWith(kBlendLight, 1.0f, {100, 0, 0}));
  show();
  int inkHalf = 0, inkLight = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const Rgb half = at(10 + x, 10 + y);
      if (half.r != 0) {
        ++inkHalf;
        EXPECT_RGB_NEAR(half, 128, 128, 178, 2);
      }
      const Rgb light = at(10 + x, 40 + y);
      if (light.r != 0) {
        ++inkLight;
        EXPECT_RGB_NEAR(light, 100, 0, 100, 0);
      }
    }
  }
  EXPECT_GT(inkHalf, 20);
  EXPECT_EQ(inkHalf, inkLight);
}

TEST_F(RenderTest, ViewportClipsDrawing) {
  backdrop({0, 0, 0});
  const int big = addImage("big", filled(300, 300, {255, 255, 255}), 300, 300, 0);
  display_->setViewport(Viewport{100, 50, 40, 30});
  draw(big, 150, 150, stateWith(kBlendAlpha));
  display_->drawText("####", 90, 70, stateWith(kBlendAlpha));
  display_->setViewport(Viewport{0, 0, 640, 480});
  show();
  int lit = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 100 && x < 140 && y >= 50 && y < 80;
      if (at(x, y).r != 0) ++lit;
      if (!inside) {
        ASSERT_EQ(at(x, y).r, 0) << x << "," << y;
      }
    }
  }
  EXPECT_EQ(lit, 40 * 30);
}

// A magenta-keyed picture, filtered, turned and scaled (and minified through
// mipmaps): every pixel is a mix of the grey backdrop and the picture's green,
// with no magenta and no darkening at its edges.
TEST_F(RenderTest, FilteredMaskedPictureHasNoFringe) {
  setImageMaskColor(255, 0, 255);
  std::vector<uint8_t> px = filled(32, 16, {255, 0, 255});
  for (int y = 3; y < 13; ++y)
    for (int x = 3; x < 29; ++x) setPixel(px, 32, x, y, {0, 200, 0});
  struct Case {
    int flags;
    float scale;
  };
  const Case cases[] = {{kImageMasked | kImageFiltered, 2.5f},
                        {kImageMasked | kImageFiltered | kImageMipmapped, 0.45f},
                        {kImageMasked | kImageMipmapped, 0.45f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    const int sprite = addImage("keyed", px, 32, 16, c.flags);
    backdrop({128, 128, 128});
    DrawState s = stateWith(kBlendAlpha);
    s.rotation = 33.0f;
    s.scaleX = s.scaleY = c.scale;
    draw(sprite, 320.3f, 240.6f, s);
    show();
    int green = 0;
    for (int y = 180; y < 300; ++y) {
      for (int x = 240; x < 400; ++x) {
        const Rgb p = at(x, y);
        ASSERT_LE(p.r, 130) << x << "," << y;
        ASSERT_GE(p.g, 126) << x << "," << y;
        ASSERT_NEAR(p.r, p.b, 1) << x << "," << y;
        if (p.g > 190) ++green;
      }
    }
    EXPECT_GT(green, 10);
  }
}

// Frames of one picture never bleed into each other, even filtered and enlarged.
TEST_F(RenderTest, FramesDrawOnlyTheirOwnCell) {
  std::vector<uint8_t> px = filled(16, 8, {255, 0, 0});
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) setPixel(px, 16, x, y, {0, 0, 255});
  const int strip = addImage("strip", px, 16, 8, kImageFiltered, 8, 8, 0, 2);
  backdrop({0, 0, 0});
  DrawState s = stateWith(kBlendAlpha);
  s.scaleX = s.scaleY = 6.0f;
  s.rotation = 10.0f;
  draw(strip, 200, 200, s, 1);
  draw(strip, 400, 200, s, 0);
  show();
  for (int y = 150; y < 250; ++y) {
    for (int x = 150; x < 250; ++x) {
      ASSERT_EQ(at(x, y).r, 0) << x << "," << y;
    }
    for (int x = 350; x < 450; ++x) {
      ASSERT_EQ(at(x, y).b, 0) << x << "," << y;
    }
  }
  EXPECT_RGB_NEAR(at(200, 200), 0, 0, 255, 0);
  EXPECT_RGB_NEAR(at(400, 200), 255, 0, 0, 0);
}

// New pixels under the same handle (a bumped version) reach the screen.
TEST_F(RenderTest, ChangedImageIsUploadedAgain) {
  const int sprite = addImage("changing", filled(8, 8, {255, 0, 0}), 8, 8, 0);
  backdrop({0, 0, 0});
  draw(sprite, 50, 50, stateWith(kBlendAlpha));
  show();
  EXPECT_RGB_NEAR(at(50, 50), 255, 0, 0, 0);
  Image& image = const_cast<Image&>(*findImage(sprite));
  image.rgba = filled(8, 8, {0, 255, 0});
  ++image.version;
  draw(sprite, 50, 50, stateWith(kBlendAlpha));
  show();
  EXPECT_RGB_NEAR(at(50, 50), 0, 255, 0, 0);
}

// Enough pictures of both filtering kinds to fill several shared texture
// pages: each still draws its own colour.
TEST_F(RenderTest, ManyPicturesKeepTheirOwnPixels) {
  std::vector<int> handles;
  std::vector<Rgb> colours;
  for (int i = 0; i < 56; ++i) {
    const Rgb c{i * 4, 255 - i * 4, (i * 37) % 256};
    colours.push_back(c);
    handles.push_back(addImage("tile", filled(200, 200, c), 200, 200,
                               i % 2 == 0 ? kImageFiltered : 0));
  }
  backdrop({0, 0, 0});
  DrawState s = stateWith(kBlendAlpha);
  s.scaleX = s.scaleY = 0.1f;
  // The first pass uploads them all; the second shows what the pages hold.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < 56; ++i) {
      draw(handles[i], 40.0f + 70.0f * (i % 8), 40.0f + 60.0f * (i / 8), s);
    }
    show();
  }
  for (int i = 0; i < 56; ++i) {
    SCOPED_TRACE(i);
    EXPECT_RGB_NEAR(at(40 + 70 * (i % 8), 40 + 60 * (i / 8)), colours[i].r, colours[i].g,
                    colours[i].b, 0);
  }
}

// GCC says __SANITIZE_ADDRESS__, clang answers __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define BRICKFALL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRICKFALL_ASAN 1
#endif
#endif
#ifndef BRICKFALL_ASAN
#define BRICKFALL_ASAN 0
#endif

// A long run on the offscreen surface (a headless game taking a screenshot at
// the end) keeps its memory: each flip hands the frame's work to the driver
// instead of letting it pile up until the pixels are read.
TEST_F(RenderTest, FlipsKeepMemorySteady) {
#if BRICKFALL_ASAN
  GTEST_SKIP() << "AddressSanitizer holds freed memory back on purpose";
#endif
  const int sprite =
      addImage("dot", filled(16, 16, {255, 255, 255}, 128), 16, 16, kImageFiltered);
  auto residentMb = [] {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1.0;
    const int read = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return read == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20) : -1.0;
  };
  auto frames = [&](int count) {
    for (int f = 0; f < count; ++f) {
      backdrop({f % 256, 0, 0});
      for (int i = 0; i < 100; ++i)
        draw(sprite, float(i * 6 % 640), float(i * 4 % 480), stateWith(kBlendAlpha, 0.5f));
      display_->flip();
    }
  };
  frames(300);
  const double before = residentMb();
  if (before < 0) GTEST_SKIP() << "no /proc/self/statm";
  frames(1500);
  const double after = residentMb();
  EXPECT_LT(after - before, 64.0) << "resident " << before << " MB -> " << after << " MB";
}

// One frame of a small scene: a backdrop (opaque, or at alpha 0.3 so earlier
// frames show through), fixed turned pictures, one that moves, text, and a
// clipped picture. Frame numbers pick the backdrop and the moving picture's place.
void drawScene(Display& display, int backdrop, int sprite, int glow, int frame) {
  const bool trails = frame % 12 >= 5 && frame % 12 < 9;
  DrawState bg = stateWith(kBlendAlpha, trails ? 0.3f : 1.0f, {trails ? 40 + frame % 7 : 40, 90, 140});
  display.drawImage(*findImage(backdrop), backdrop, 320, 240, 0, bg);
  DrawState turned = stateWith(kBlendAlpha, 0.8f);
  for (int i = 0; i < 30; ++i) {
    turned.rotation = float(i * 23);
    display.drawImage(*findImage(sprite), sprite, float(40 + i * 19), float(60 + (i % 5) * 30), 0,
                      turned);
  }
  // Still bricks along the glow's path: the changed rectangles cut through
  // them, so a pass must draw those it touches and may skip the others.
  for (int i = 0; i < 21; ++i) {
    turned.rotation = float(i * 17);
    display.drawImage(*findImage(sprite), sprite, float(30 + i * 29), float(366 + (i % 3) * 9), 0,
                      turned);
  }
  display.drawImage(*findImage(glow), glow, float(100 + frame * 13 % 400), 380.0f, 0,
                    stateWith(kBlendLight, 0.6f, {255, 200, 90}));
  display.drawText("Frame " + std::to_string(frame % 4), 8, 440, stateWith(kBlendAlpha));
  display.setViewport(Viewport{200, 200, 50, 40});
  display.drawImage(*findImage(sprite), sprite, 225.0f + float(frame % 3), 220.0f, 0,
                    stateWith(kBlendShade, 1.0f, {90, 250, 90}));
  display.setViewport(Viewport{});
}

// Frames that never reach the screen are dropped when a later opaque
// full-screen picture covers them, and a shown frame is rasterised only where
// it differs from the last one; both must leave exactly the pixels that
// drawing every frame in full leaves, trails included.
TEST_F(RenderTest, SkippedAndPartlyRedrawnFramesLookLikeFullyDrawnOnes) {
  auto* gl = dynamic_cast<GlDisplay*>(display_.get());
  ASSERT_NE(gl, nullptr);
  const int backdrop = addImage("backdrop", filled(640, 480, {200, 210, 220}), 640, 480,
                                kImageFiltered);
  std::vector<uint8_t> picture = filled(24, 12, {250, 120, 30});
  for (int x = 0; x < 24; ++x) setPixel(picture, 24, x, 0, {250, 120, 30}, 90);
  const int sprite = addImage("brick", picture, 24, 12, kImageFiltered);
  const int glow = addImage("glow", filled(20, 20, {255, 255, 255}, 160), 20, 20, kImageFiltered);

  // Reference: every frame rasterised in full as it ends.
  std::vector<std::vector<uint8_t>> reference;
  for (int frame = 0; frame < 24; ++frame) {
    drawScene(*display_, backdrop, sprite, glow, frame);
    display_->flip();
    gl->renderer().flush();
    if (frame % 4 == 3) {
      reference.emplace_back();
      ASSERT_TRUE(display_->readPixels(reference.back()));
    }
  }
  // The same frames, only every fourth one rasterised, through the shown-frame path.
  const int64_t droppedBefore = gl->renderer().droppedQuads();
  size_t checkpoint = 0;
  for (int frame = 0; frame < 24; ++frame) {
    drawScene(*display_, backdrop, sprite, glow, frame);
    display_->flip();
    if (frame % 4 != 3) continue;
    const int64_t areaBefore = gl->renderer().rasterisedArea();
    gl->renderer().rasteriseShown();
    // Frame 15 repeats frame 11 but for the moving picture and the clipped one.
    if (frame == 15) {
      EXPECT_LT(gl->renderer().rasterisedArea() - areaBefore, 640 * 480 / 10);
    }
    std::vector<uint8_t> shown;
    ASSERT_TRUE(display_->readPixels(shown));
    ASSERT_EQ(shown.size(), reference[checkpoint].size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i) differing += shown[i] != reference[checkpoint][i];
    EXPECT_EQ(differing, 0u) << "frame " << frame;
    ++checkpoint;
  }
  EXPECT_GT(gl->renderer().droppedQuads(), droppedBefore) << "no frame was skipped";
}

// A window of the screen's size that keeps its back buffer is drawn into
// directly. Switching to full screen resizes it, later than asked: frames
// still come at the old size for a while, then the window system gives a
// fresh back buffer (black) at the new size. The screen must be out of the
// window by then, or a paused game shows black until it draws again.
TEST_F(RenderTest, SwitchingTheScreenKeepsAPictureDrawnIntoTheWindow) {
  auto* gl = dynamic_cast<GlDisplay*>(display_.get());
  ASSERT_NE(gl, nullptr);
  GlRenderer& renderer = gl->renderer();
  gl::Api api;
  std::string error;
  ASSERT_TRUE(gl::loadApi(api, sdlGlProcAddress, error)) << error;
  // The offscreen surface keeps its pixels between (no-op) swaps, as such a window does.
  renderer.checkBackBufferKept([] {});
  backdrop({30, 60, 90});
  display_->flip();
  renderer.rasteriseShown();
  renderer.present(640, 480);
  renderer.present(640, 480);  // the same size again: from now on drawn into the window
  backdrop({200, 100, 50});
  display_->flip();
  renderer.rasteriseShown();

  // The switch (the offscreen surface refuses it), then two frames at the old
  // size (the switch's repaint and the next), then the window's fresh back buffer.
  display_->setFullScreen(true);
  renderer.present(640, 480);
  renderer.present(640, 480);
  api.BindFramebuffer(GL_FRAMEBUFFER, 0);
  api.Disable(GL_SCISSOR_TEST);
  api.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  api.Clear(GL_COLOR_BUFFER_BIT);
  renderer.present(1280, 960);

  ASSERT_TRUE(display_->readPixels(pixels_));
  EXPECT_RGB_NEAR(at(10, 10), 200, 100, 50, 2);
  EXPECT_RGB_NEAR(at(630, 470), 200, 100, 50, 2);
}

TEST_F(RenderTest, ScreenshotWritesTheShownFrame) {
  backdrop({10, 20, 30});
  display_->drawText("Shot", 300, 200, stateWith(kBlendAlpha));
  show();
  const std::string path = ::testing::TempDir() + "render_test_shot.png";
  ASSERT_TRUE(display_->screenshot(path));
  std::vector<uint8_t> png;
  int w = 0, h = 0;
  ASSERT_TRUE(decodePng(path, png, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(png, pixels_);
  std::remove(path.c_str());
  EXPECT_FALSE(display_->screenshot("/nonexistent-dir/shot.png"));
}

}  // namespace
}  // namespace bf
