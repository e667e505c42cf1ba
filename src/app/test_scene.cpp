/*
 * Builds three pictures in memory, then draws them until Escape, a quit request or the frame
 * limit. Blend, alpha, colour, rotation and scale are drawing state that carries over from one
 * draw to the next, so each part of a frame sets what it needs and undoes what would disturb the
 * part after it. Movement follows the clock and not the frame count.
 */
#include "app/test_scene.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace bf {

namespace {

using Pixels = std::vector<uint8_t>;

// Pixels are four bytes, row by row: x 2, y 1 in a picture 48 wide starts at byte (48 + 2) * 4 =
// 200. Nothing is range-checked, and the casts keep only the low eight bits, so callers must pass
// 0 to 255.
void put(Pixels& p, int width, int x, int y, int r, int g, int b, int a) {
  const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
  p[i] = static_cast<uint8_t>(r);
  p[i + 1] = static_cast<uint8_t>(g);
  p[i + 2] = static_cast<uint8_t>(b);
  p[i + 3] = static_cast<uint8_t>(a);
}

// A light diagonal checkerboard with a vertical colour ramp.
int makeBackdrop() {
  const int w = 640, h = 480;
  Pixels p(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Adding 480 keeps x - y positive. Integer division rounds toward zero, so without it the
      // bands on both sides of zero would merge into one of double width.
      const bool check = ((x + y) / 40 + (x - y + 480) / 40) % 2 == 0;
      const int base = check ? 200 : 160;
      put(p, w, x, y, base * (480 - y) / 480 + 40, base * y / 480 + 40, base, 255);
    }
  }
  return addImage("test:backdrop", std::move(p), w, h, kImageFiltered);
}

// A 48x24 rounded bar: orange at the left end, blue at the right, with soft alpha edges
// and a magenta corner that the mask must remove.
int makeBar() {
  const int w = 48, h = 24;
  Pixels p(static_cast<size_t>(w * h * 4));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Distance past the bar's straight middle part, negative inside it. With dy it gives the
      // distance d from the centre line, and alpha fades over the last pixel before the radius of
      // 12.
      const float dx = std::fabs(x + 0.5f - w / 2.0f) - (w / 2.0f - h / 2.0f);
      const float dy = y + 0.5f - h / 2.0f;
      const float d = std::sqrt(std::fmax(dx, 0.0f) * std::fmax(dx, 0.0f) + dy * dy);
      const float edge = std::fmin(std::fmax(h / 2.0f - d, 0.0f), 1.0f);
      // These pixels lie outside the rounded end, where edge is 0. They are made opaque so that
      // only the mask can hide them.
      if (x < 4 && y < 4) {
        put(p, w, x, y, 255, 0, 255, 255);
        continue;
      }
      put(p, w, x, y, 255 - x * 5, 120 + y * 4, x * 5, static_cast<int>(edge * 255));
    }
  }
  return addImage("test:bar", std::move(p), w, h, kImageMasked | kImageFiltered);
}

// A 32x32 soft white glow.
int makeGlow() {
  const int s = 32;
  Pixels p(static_cast<size_t>(s * s * 4));
  for (int y = 0; y < s; ++y) {
    for (int x = 0; x < s; ++x) {
      const float d = std::hypot(x + 0.5f - s / 2.0f, y + 0.5f - s / 2.0f) / (s / 2.0f);
      const float a = d >= 1.0f ? 0.0f : (1.0f - d) * (1.0f - d);
      put(p, s, x, y, 255, 255, 255, static_cast<int>(a * 255));
    }
  }
  return addImage("test:glow", std::move(p), s, s, kImageFiltered);
}

}  // namespace

int runTestScene(int maxFrames) {
  setAutoMidHandle(1);
  // The same magenta that makeBar puts in its corner, set before the pictures are added.
  setMaskColor(255, 0, 255);
  const int backdrop = makeBackdrop();
  const int bar = makeBar();
  const int glow = makeGlow();
  const char* blendNames[] = {"", "1 mask", "2 solid", "3 alpha", "4 light", "5 shade"};
  const int start = milliseconds();

  // A negative limit runs without end; 0 draws nothing.
  for (int frame = 0; maxFrames < 0 || frame < maxFrames; ++frame) {
    if (keyHit(kKeyEscape) || appQuitRequested()) break;
    const float t = static_cast<float>(milliseconds() - start) * 0.001f;

    setBlend(kBlendSolid);
    setAlpha(1);
    setColor(255, 255, 255);
    setRotation(0);
    setScale(1, 1);
    drawImage(backdrop, 320, 240, 0);

    // One column per blend mode: plain, rotated, scaled.
    for (int mode = 1; mode <= 5; ++mode) {
      const float x = 64.0f + 128.0f * static_cast<float>(mode - 1);
      setBlend(mode);
      setAlpha(0.8f);
      setColor(255, 255, 255);
      setRotation(0);
      setScale(1, 1);
      drawImage(bar, x, 80, 0);
      setRotation(t * 45.0f + static_cast<float>(mode) * 20.0f);
      drawImage(bar, x, 160, 0);
      setRotation(0);
      // Width varies between 0.5 and 2 times, at most 96 pixels, so neighbouring columns 128 apart
      // do not touch.
      setScale(0.5f + std::fabs(std::sin(t + static_cast<float>(mode))) * 1.5f, 1.5f);
      drawImage(bar, x, 240, 0);
      setScale(1, 1);
      setBlend(kBlendAlpha);
      setAlpha(1);
      setColor(20, 20, 40);
      drawText(blendNames[mode], x - 28, 40);
    }

    // A ring of tinted additive glows.
    setBlend(kBlendLight);
    setAlpha(0.6f);
    for (int i = 0; i < 24; ++i) {
      const float a = t * 60.0f + static_cast<float>(i) * 15.0f;
      setColor(128 + i * 5, 255 - i * 8, 80 + i * 7);
      setScale(0.6f + 0.04f * static_cast<float>(i), 0.6f + 0.04f * static_cast<float>(i));
      drawImage(glow, 320 + cosDeg(a) * 120.0f, 360 - sinDeg(a) * 60.0f, 0);
    }
    setScale(1, 1);

    // Text and the pointer.
    setBlend(kBlendAlpha);
    setAlpha(1);
    setColor(255, 255, 255);
    drawText("Brickfall renderer test - Escape leaves", 8, 452);
    const std::string where = "Pointer: " + std::to_string(mouseX()) + ", " + std::to_string(mouseY());
    drawText(where, 8, 8);
    std::string glyphs;
    for (int c = 32; c < 128; ++c) glyphs += static_cast<char>(c);
    drawText(glyphs.substr(0, 48), 128, 420);
    drawText(glyphs.substr(48), 128, 436);
    setColor(255, 255, 0);
    drawImage(glow, static_cast<float>(mouseX()), static_cast<float>(mouseY()), 0);
    drawText("+", static_cast<float>(mouseX() - 4), static_cast<float>(mouseY() - 8));

    flip(0);
    sleepMs(4);
  }
  return 0;
}

}  // namespace bf
