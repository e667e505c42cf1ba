// A small software rasteriser: pictures are painted as layers of signed-distance
// shapes on a supersampled float canvas, then box-filtered down to RGBA8.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace assetgen {

struct Vec2 {
  float x = 0.0f, y = 0.0f;
};
inline Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float k) { return {a.x * k, a.y * k}; }
inline float dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec2 a) { return std::sqrt(dot(a, a)); }

inline float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float smoothstep(float e0, float e1, float x) {
  float t = clamp01((x - e0) / (e1 - e0));
  return t * t * (3.0f - 2.0f * t);
}

// Straight (not premultiplied) colour, components 0..1.
struct Color {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
};
// Colour from 0xRRGGBB, with alpha.
Color hex(uint32_t rgb, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
// Colour with rgb multiplied by k (alpha kept).
Color shade(Color c, float k);
Color withAlpha(Color c, float alpha);

// Eight-bit straight RGBA, top row first.
struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

// How a layer meets what is already painted.
enum class Paint {
  Over,     // normal source-over
  Atop,     // source-atop: paints only where the canvas has alpha; alpha unchanged
  AddAtop,  // adds light where the canvas has alpha; alpha unchanged
};

// Signed distance in picture pixels, negative inside.
using Shape = std::function<float(Vec2)>;
// Colour of a layer at a point in picture pixels.
using Shader = std::function<Color(Vec2)>;

class Canvas {
 public:
  // A transparent width x height picture painted at supersample x supersample per pixel.
  Canvas(int width, int height, int supersample = 4);
  int width() const { return width_; }
  int height() const { return height_; }
  // Paints shader(p) wherever shape(p) < 0, with edges anti-aliased over one sample.
  void fill(const Shape& shape, const Shader& shader, Paint mode = Paint::Over);
  void fill(const Shape& shape, Color color, Paint mode = Paint::Over);
  // Paints the whole canvas.
  void fillAll(const Shader& shader, Paint mode = Paint::Over);
  // Box-filters down to one sample per pixel. Never yields the mask colour (255, 0, 255).
  Picture resolve() const;

 private:
  int width_, height_, ss_;
  std::vector<float> px_;  // premultiplied RGBA per sample
};

// Blends `top` over `base` at (x, y) (source-over, straight colour pixels).
void blit(Picture& base, const Picture& top, int x, int y);
// Nearest-neighbour enlargement by an integer factor.
Picture enlarge(const Picture& p, int factor);
// A picture of one colour.
Picture solidPicture(int width, int height, Color color);

}  // namespace assetgen
