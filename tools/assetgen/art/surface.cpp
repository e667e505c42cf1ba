/*
 * Produces repeatable noise and lights surface points. All the noise rests on one lattice hash, so
 * equal coordinates and seeds give equal values on every run. For shading, a normal taken from a
 * shape's bevel, if wanted combined with a detail normal, goes into a Surface, and light turns
 * that into a colour using one fixed light direction.
 */
#include "art/surface.h"

#include "art/shapes.h"

namespace assetgen {

float hash01(int x, int y, uint32_t seed) {
  // Converting to unsigned makes negative lattice coordinates wrap in a defined way.
  uint32_t h = uint32_t(x) * 0x8da6b343u ^ uint32_t(y) * 0xd8163841u ^ seed * 0xcb1ab31fu;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return float(h & 0xffffffu) / float(0xffffff);
}

float valueNoise(float x, float y, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = int(fx), iy = int(fy);
  float tx = x - fx, ty = y - fy;
  // Smoothed weights have zero slope at the lattice lines, so neighbouring cells join without
  // creases.
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = hash01(ix, iy, seed), b = hash01(ix + 1, iy, seed);
  float c = hash01(ix, iy + 1, seed), d = hash01(ix + 1, iy + 1, seed);
  return lerp(lerp(a, b, tx), lerp(c, d, tx), ty);
}

float fbm(float x, float y, int octaves, uint32_t seed) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += valueNoise(x, y, seed + uint32_t(i) * 101u) * amp;
    norm += amp;
    x = x * 2.03f + 17.1f;
    y = y * 2.03f + 5.3f;
    amp *= 0.5f;
  }
  // Dividing by the summed weights keeps the result in 0..1: three octaves weigh 0.5, 0.25 and
  // 0.125, so the sum is divided by 0.875.
  return sum / norm;
}

float cellDistance(float x, float y, uint32_t seed, float* second) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  // The starting value 9 exceeds any distance to a point in the 3x3 cells searched, which is below
  // 3.
  float best = 9, next = 9;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      float px = float(ix + i) + hash01(ix + i, iy + j, seed);
      float py = float(iy + j) + hash01(ix + i, iy + j, seed + 7);
      float d = std::hypot(x - px, y - py);
      if (d < best) {
        next = best;
        best = d;
      } else if (d < next) {
        next = d;
      }
    }
  }
  if (second) *second = next;
  return best;
}

Vec3 normalize(Vec3 v) {
  float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return {v.x / l, v.y / l, v.z / l};
}

Vec2 nearestCellPoint(float x, float y, uint32_t seed, float* id) {
  int ix = int(std::floor(x)), iy = int(std::floor(y));
  float best = 9;
  Vec2 found;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      // These seeds must match those in cellDistance, so that both functions see the same points.
      Vec2 c{float(ix + i) + hash01(ix + i, iy + j, seed), float(iy + j) + hash01(ix + i, iy + j, seed + 7)};
      float d = std::hypot(x - c.x, y - c.y);
      if (d < best) {
        best = d;
        found = c;
        if (id) *id = hash01(ix + i, iy + j, seed + 13);
      }
    }
  }
  return found;
}

Vec3 bevelNormal(const Shape& shape, Vec2 p, float width, Profile profile) {
  float inside = -shape(p);
  if (inside >= width) return {0, 0, 1};
  float t = clamp01(inside / width);
  float slope;
  // The floor of 0.02 limits the round slope at the rim to about 7.1 where it would otherwise
  // divide by zero; halfway in, at t = 0.5, the slope is about 0.58. Points outside the shape are
  // treated as t = 0.
  if (profile == Profile::Round) {
    // A quarter circle from the edge: steep at the rim, flat inside.
    slope = (1.0f - t) / std::sqrt(std::max(1.0f - (1.0f - t) * (1.0f - t), 0.02f));
  } else {
    // A straight 45-degree chamfer that meets the face with a crisp line.
    slope = 1.0f - smoothstep(0.85f, 1.0f, t);
  }
  Vec2 g = gradient(shape, p);
  // The surface rises inward, so the normal leans outward (along the gradient).
  return normalize({g.x * slope, g.y * slope, 1.0f});
}

Vec3 lightDirection() { return normalize({-0.55f, -0.7f, 0.75f}); }

float diffuse(Vec3 n) {
  Vec3 l = lightDirection();
  return clamp01(n.x * l.x + n.y * l.y + n.z * l.z);
}

float specular(Vec3 n, float power) {
  Vec3 l = lightDirection();
  Vec3 h = normalize({l.x, l.y, l.z + 1.0f});
  return std::pow(clamp01(n.x * h.x + n.y * h.y + n.z * h.z), power);
}


Color light(const Surface& s) {
  // For the flat normal (0, 0, 1) diffuse is about 0.644, so k comes to about 1.0.
  Vec3 n = normalize(s.normal);
  // A flat face gets about its own albedo; faces turned to the light get more.
  float k = 0.3f + 1.09f * diffuse(n);
  float sp = s.specular * specular(n, s.shininess);
  return {s.albedo.r * k + sp + s.emission.r, s.albedo.g * k + sp + s.emission.g,
          s.albedo.b * k + sp + s.emission.b, s.albedo.a};
}

Vec3 combine(Vec3 a, Vec3 b) {
  // Dividing by z turns each normal into slopes, which can simply be added; both z values must be
  // non-zero.
  return normalize({a.x / a.z + b.x / b.z, a.y / a.z + b.y / b.z, 1.0f});
}

}  // namespace assetgen
