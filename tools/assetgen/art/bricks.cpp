// The nine brick looks, the hard brick and the explosive brick. They all share
// brickOutline: every layer after the first is painted atop, so alpha never changes.
#include <functional>

#include "art/pictures.h"
#include "art/shapes.h"
#include "art/surface.h"

namespace assetgen {
namespace {

constexpr Vec2 kCentre{16, 8};
constexpr float kBevel = 3.0f;

// The flat face inside the bevel.
float faceShape(Vec2 p) { return sdBox(p, kCentre, {13, 5}, 1.5f); }

using Look = std::function<Surface(Vec2)>;

struct Finish {
  float gloss = 0.3f;  // strength of the glassy band over the upper face
  float rim = 0.6f;    // darkness of the thin outer edge line
};

// Paints a brick: the look lit with the bevel, then gloss and rim.
Picture paintBrick(const Look& look, Finish finish) {
  Canvas c(32, 16);
  Shape outline = brickOutline;
  c.fill(outline, [&](Vec2 p) {
    Surface s = look(p);
    s.normal = combine(bevelNormal(outline, p, kBevel, Profile::Chamfer), s.normal);
    return light(s);
  });
  // A soft glassy band across the top of the face, fading downward.
  if (finish.gloss > 0) {
    c.fill(
        [](Vec2 p) { return faceShape(p) + 0.3f; },
        [&](Vec2 p) {
          // Brightest along the top of the face, gone by a little below the middle.
          float edge = 7.2f - 0.01f * (p.x - 16) * (p.x - 16);
          float fade = 1.0f - smoothstep(edge - 1.2f, edge + 0.2f, p.y);
          return hex(0xffffff, finish.gloss * fade * (1.0f - 0.55f * clamp01((p.y - 3) / 4)));
        },
        Paint::Atop);
  }
  // A thin dark line round the edge keeps neighbouring bricks apart.
  c.fill([](Vec2 p) { return -(brickOutline(p) + 0.8f); }, hex(0x000000, finish.rim), Paint::Atop);
  return c.resolve();
}

// A table-cut gem face: a flat table with four facets sloping down to the bevel.
Vec3 gemFacet(Vec2 p) {
  float dx = p.x - kCentre.x, dy = p.y - kCentre.y;
  float ex = (std::fabs(dx) - 8.0f) / 5.0f, ey = (std::fabs(dy) - 2.0f) / 3.0f;
  if (ex <= 0 && ey <= 0) return {0, 0, 1};
  if (ex > ey) return normalize({dx > 0 ? 0.7f : -0.7f, 0, 1});
  return normalize({0, dy > 0 ? 0.8f : -0.8f, 1});
}

Surface glass(Vec2 p, Color deep, Color bright) {
  // Light gathers in the lower middle of the glass, as in a lit jewel.
  float glow = 1.0f - clamp01(length(Vec2{(p.x - 16) / 16, (p.y - 10) / 9}));
  Surface s;
  s.albedo = mix(deep, bright, glow * 0.8f);
  s.specular = 0.9f;
  s.shininess = 60;
  return s;
}

Surface ruby(Vec2 p) {
  Surface s = glass(p, hex(0x6a0612), hex(0xff3a4a));
  // A domed face, like a pressed glass tile.
  Shape face = faceShape;
  if (face(p) < 0) s.normal = bevelNormal(face, p, 4.0f, Profile::Round);
  return s;
}

Surface sapphire(Vec2 p) {
  Surface s = glass(p, hex(0x0c2a90), hex(0x4a9cff));
  s.normal = gemFacet(p);
  return s;
}

Surface emerald(Vec2 p) {
  Surface s = glass(p, hex(0x065a28), hex(0x3cf08a));
  s.normal = gemFacet(p);
  float second;
  float first = cellDistance(p.x / 5.0f, p.y / 5.0f, 33, &second);
  // Faint crystal seams inside the stone.
  float seam = 1.0f - smoothstep(0.0f, 0.12f, second - first);
  s.albedo = mix(s.albedo, hex(0x9dffc4), seam * 0.35f);
  return s;
}

Surface metal(Vec2 p, Color dark, Color bright, uint32_t seed) {
  // Brushed along the length: fine streaks that vary across rows.
  float streak = fbm(p.x * 0.15f, p.y * 2.2f, 3, seed);
  float grad = clamp01((p.y - 2) / 13);
  Surface s;
  s.albedo = mix(bright, dark, grad * 0.75f);
  s.albedo = shade(s.albedo, 0.85f + 0.3f * streak);
  s.specular = 1.0f;
  s.shininess = 24;
  return s;
}

Surface gold(Vec2 p) {
  Surface s = metal(p, hex(0x7a4a06), hex(0xffe27a), 41);
  // A raised inner plate gives the ingot its stamped look.
  Shape plate = [](Vec2 q) { return sdBox(q, kCentre, {8.5f, 2.5f}, 1.0f); };
  if (plate(p) < 0) s.normal = bevelNormal(plate, p, 1.2f, Profile::Chamfer);
  return s;
}

Surface amethyst(Vec2 p) {
  Surface s = glass(p, hex(0x2f0a55), hex(0xc27dff));
  float second, id;
  float first = cellDistance(p.x / 7.0f, p.y / 5.0f, 57, &second);
  nearestCellPoint(p.x / 7.0f, p.y / 5.0f, 57, &id);
  float seam = 1.0f - smoothstep(0.0f, 0.12f, second - first);
  // Each crystal catches the light at its own tilt.
  float a = id * 2.0f * kPi;
  s.normal = normalize({std::cos(a) * 0.35f, std::sin(a) * 0.35f, 1});
  s.albedo = mix(s.albedo, hex(0xf0d8ff), seam * 0.4f);
  return s;
}

Surface marble(Vec2 p) {
  float warp = fbm(p.x * 0.12f, p.y * 0.2f, 4, 77);
  float vein = std::fabs(std::sin((p.x * 0.35f + p.y * 0.55f + warp * 9.0f)));
  float dark = std::pow(1.0f - vein, 10.0f);
  Surface s;
  s.albedo = mix(hex(0xf2efe9), hex(0x55545e), dark * 0.8f);
  s.albedo = shade(s.albedo, 0.92f + 0.08f * fbm(p.x * 0.3f, p.y * 0.3f, 3, 78));
  s.specular = 0.8f;
  s.shininess = 50;
  return s;
}

Surface copper(Vec2 p) {
  Surface s = metal(p, hex(0x5a2208), hex(0xffa36a), 91);
  // Hammered: shallow dimples, each tilting the light its own way.
  Vec2 q{p.x / 6.0f, p.y / 6.0f};
  Vec2 c = nearestCellPoint(q.x, q.y, 93);
  // A dimple: the surface leans toward the centre of its hammer mark.
  Vec2 d = c - q;
  s.normal = normalize({d.x * 0.5f, d.y * 0.5f, 1});
  s.specular = 0.6f;
  return s;
}

Surface ice(Vec2 p) {
  Surface s = glass(p, hex(0x5aa6c8), hex(0xe8fbff));
  float second;
  float first = cellDistance(p.x / 7.0f, p.y / 5.0f, 111, &second);
  // White frost along the cracks.
  float crack = 1.0f - smoothstep(0.0f, 0.08f, second - first);
  float frost = fbm(p.x * 0.4f, p.y * 0.4f, 3, 112);
  s.albedo = mix(s.albedo, hex(0xffffff), crack * 0.7f + frost * 0.15f);
  return s;
}

Surface obsidian(Vec2 p) {
  Surface s;
  s.albedo = hex(0x17141c);
  s.specular = 1.2f;
  s.shininess = 70;
  float second;
  float first = cellDistance(p.x / 7.0f, p.y / 5.0f, 131, &second);
  // Molten light seeps through the cracks of the black glass.
  float crack = 1.0f - smoothstep(0.0f, 0.14f, second - first);
  float heat = 0.6f + 0.4f * fbm(p.x * 0.3f, p.y * 0.3f, 2, 132);
  Color lava = mix(hex(0xff3a00), hex(0xffd040), crack * heat);
  s.emission = shade(lava, crack * heat * 1.1f);
  return s;
}

}  // namespace

float brickOutline(Vec2 p) { return sdBox(p, kCentre, {16, 8}, 2.5f); }

Picture drawBrick(int look) {
  switch (look) {
    case 1: return paintBrick(ruby, {0.45f, 0.6f});
    case 2: return paintBrick(sapphire, {0.4f, 0.6f});
    case 3: return paintBrick(emerald, {0.4f, 0.6f});
    case 4: return paintBrick(gold, {0.2f, 0.55f});
    case 5: return paintBrick(amethyst, {0.4f, 0.6f});
    case 6: return paintBrick(marble, {0.3f, 0.45f});
    case 7: return paintBrick(copper, {0.15f, 0.6f});
    case 8: return paintBrick(ice, {0.45f, 0.45f});
    default: return paintBrick(obsidian, {0.3f, 0.8f});
  }
}

Picture drawUnbreakable() {
  auto steel = [](Vec2 p) {
    Surface s = metal(p, hex(0x262c36), hex(0x9ba7b6), 151);
    // Four rivet heads, domes that catch the light.
    const Vec2 rivets[4] = {{5, 4.5f}, {27, 4.5f}, {5, 11.5f}, {27, 11.5f}};
    for (Vec2 r : rivets) {
      float d = length(p - r);
      if (d < 2.0f) {
        float z = std::sqrt(std::max(4.0f - d * d, 0.01f));
        s.normal = normalize({(p.x - r.x) / z, (p.y - r.y) / z, 1});
        s.albedo = hex(0xdfe6ee);
        s.shininess = 30;
      } else if (d < 2.6f) {
        s.albedo = shade(s.albedo, 0.55f);
      }
    }
    // A recessed groove frames the middle of the plate.
    float groove = std::fabs(sdBox(p, kCentre, {8.0f, 3.5f}, 1.0f));
    if (groove < 0.6f) s.albedo = shade(s.albedo, 0.55f);
    return s;
  };
  return paintBrick(steel, {0.15f, 0.7f});
}

Picture drawAnimBrick() {
  auto hazard = [](Vec2 p) {
    Surface s;
    // Diagonal yellow and black warning stripes.
    float stripe = std::fmod(p.x + p.y + 64.0f, 8.0f);
    float t = smoothstep(3.6f, 4.4f, stripe) * (1.0f - smoothstep(7.6f, 8.0f, stripe));
    s.albedo = mix(hex(0xffc21a), hex(0x141010), t);
    s.specular = 0.7f;
    // A hot core burning through the middle: the stripes char around it, and its
    // light runs from red at the rim to white-hot at the centre.
    float core = sdBox(p, kCentre, {6.0f, 2.5f}, 2.5f);
    float heat = 1.0f - smoothstep(-2.5f, 3.5f, core);
    Color fire = mix(hex(0xff2a00), hex(0xfff0b0), 0.9f * smoothstep(-0.5f, 2.5f, -core));
    s.albedo = mix(s.albedo, hex(0x200000), 0.9f * smoothstep(0.0f, 1.0f, 1.0f - core));
    s.emission = shade(fire, heat * 1.2f);
    return s;
  };
  return paintBrick(hazard, {0.25f, 0.75f});
}

}  // namespace assetgen
