// Signed-distance shapes in picture pixels (negative inside) and ways to combine them.
#pragma once

#include <initializer_list>
#include <vector>

#include "art/raster.h"

namespace assetgen {

constexpr float kPi = 3.14159265358979f;

// Disc of radius r around c.
inline float sdCircle(Vec2 p, Vec2 c, float r) { return length(p - c) - r; }

// Box centred at c with half-size h and corner radius r.
inline float sdBox(Vec2 p, Vec2 c, Vec2 h, float r) {
  float qx = std::fabs(p.x - c.x) - h.x + r, qy = std::fabs(p.y - c.y) - h.y + r;
  float outside = length({std::max(qx, 0.0f), std::max(qy, 0.0f)});
  return outside + std::min(std::max(qx, qy), 0.0f) - r;
}

// Stroke from a to b with half-width w and round caps.
inline float sdSegment(Vec2 p, Vec2 a, Vec2 b, float w) {
  Vec2 pa = p - a, ba = b - a;
  float t = clamp01(dot(pa, ba) / std::max(dot(ba, ba), 1e-6f));
  return length(pa - ba * t) - w;
}

// Ring of radius r around c, half-width w.
inline float sdRing(Vec2 p, Vec2 c, float r, float w) { return std::fabs(length(p - c) - r) - w; }

// Arc of radius r around c from angle a0 to a1 (radians, counter-clockwise on
// screen, 0 = right), half-width w, round caps.
float sdArc(Vec2 p, Vec2 c, float r, float w, float a0, float a1);

// Closed polygon, any winding.
float sdPolygon(Vec2 p, const std::vector<Vec2>& pts);

// Heart whose point is at the bottom, centred at c, about `size` pixels across.
float sdHeart(Vec2 p, Vec2 c, float size);

inline float unite(float a, float b) { return std::min(a, b); }
inline float intersect(float a, float b) { return std::max(a, b); }
inline float subtract(float a, float b) { return std::max(a, -b); }

// Gradient of a shape by central differences, pointing outward.
Vec2 gradient(const Shape& s, Vec2 p);

}  // namespace assetgen
