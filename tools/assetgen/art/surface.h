// Surface helpers shared by every picture: deterministic noise and a simple
// top-left light for bevelled, glossy and metallic surfaces.
#pragma once

#include <cstdint>

#include "art/raster.h"

namespace assetgen {

// Hash of an integer lattice point, 0..1.
float hash01(int x, int y, uint32_t seed);
// Smooth value noise, 0..1, one lattice cell per unit.
float valueNoise(float x, float y, uint32_t seed);
// Sum of `octaves` noise layers, each twice as fine and half as strong, 0..1.
float fbm(float x, float y, int octaves, uint32_t seed);
// Distance to the nearest of a jittered grid of points (one per unit cell), and the
// distance to the second nearest in `second`.
float cellDistance(float x, float y, uint32_t seed, float* second = nullptr);

struct Vec3 {
  float x = 0, y = 0, z = 1;
};
Vec3 normalize(Vec3 v);
// Adds the slopes of two normals (a bevel and a detail on it).
Vec3 combine(Vec3 a, Vec3 b);

// The point of a jittered grid (one per unit cell) nearest to (x, y), and a
// 0..1 hash that names its cell.
Vec2 nearestCellPoint(float x, float y, uint32_t seed, float* id = nullptr);

// How a bevel rises from the edge: a rounded tube or a straight chamfer.
enum class Profile { Round, Chamfer };
// Surface normal of a bevel: the surface rises from the shape's edge to full
// height `width` pixels inside. `shape` is the outline (negative inside).
Vec3 bevelNormal(const Shape& shape, Vec2 p, float width, Profile profile = Profile::Round);
// Light from the top-left, slightly in front.
Vec3 lightDirection();
// Lambert term 0..1 against the light.
float diffuse(Vec3 n);
// Blinn specular term for a viewer straight ahead.
float specular(Vec3 n, float power);

// What a lit surface is made of at one point.
struct Surface {
  Color albedo;
  Vec3 normal;                 // facing the viewer when flat
  float specular = 0.5f;       // strength of the light's highlight
  float shininess = 40.0f;     // tighter highlight when larger
  Color emission{0, 0, 0, 0};  // light of its own, added (rgb only)
};

// Colour of the surface under the top-left light.
Color light(const Surface& s);

}  // namespace assetgen
