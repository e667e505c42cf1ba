/*
 * Computes the distances of the longer shapes and estimates the slope of any shape by sampling it.
 * Points arrive with y growing downward, so the arc and the heart flip y before doing their
 * geometry.
 */
#include "art/shapes.h"

namespace assetgen {

float sdArc(Vec2 p, Vec2 c, float r, float w, float a0, float a1) {
  Vec2 d = p - c;
  // Screen y grows downward, so counter-clockwise means negative y.
  float a = std::atan2(-d.y, d.x);
  float span = a1 - a0;
  // This is how far p lies counter-clockwise from a0, within one turn; the two added turns keep
  // fmod's operand from going negative for any a0 up to 3 pi.
  float rel = std::fmod(a - a0 + 4.0f * kPi, 2.0f * kPi);
  if (rel <= span) return std::fabs(length(d) - r) - w;
  Vec2 e0 = c + Vec2{std::cos(a0) * r, -std::sin(a0) * r};
  Vec2 e1 = c + Vec2{std::cos(a1) * r, -std::sin(a1) * r};
  return std::min(length(p - e0), length(p - e1)) - w;
}

float sdPolygon(Vec2 p, const std::vector<Vec2>& v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1.0f;
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec2 e = v[j] - v[i], w = p - v[i];
    Vec2 b = w - e * clamp01(dot(w, e) / dot(e, e));
    d = std::min(d, dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
    // An edge flips the sign when it crosses p's row on one particular side of p, so an odd number
    // of flips means inside, whatever the winding.
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float sdHeart(Vec2 p, Vec2 c, float size) {
  // Unit heart with its point at the origin, y up, about 1.2 units tall.
  float k = size;
  Vec2 q{std::fabs(p.x - c.x) / k, (c.y - p.y) / k + 0.55f};
  float d;
  if (q.y + q.x > 1.0f) {
    d = length(q - Vec2{0.25f, 0.75f}) - std::sqrt(2.0f) / 4.0f;
  } else {
    Vec2 a = q - Vec2{0.0f, 1.0f};
    float m = 0.5f * std::max(q.x + q.y, 0.0f);
    Vec2 b = q - Vec2{m, m};
    float s = (q.x - q.y) < 0 ? -1.0f : 1.0f;
    d = std::sqrt(std::min(dot(a, a), dot(b, b))) * s;
  }
  return d * k;
}

Vec2 gradient(const Shape& s, Vec2 p) {
  const float e = 0.05f;
  return {(s(p + Vec2{e, 0}) - s(p - Vec2{e, 0})) / (2 * e),
          (s(p + Vec2{0, e}) - s(p - Vec2{0, e})) / (2 * e)};
}

}  // namespace assetgen
