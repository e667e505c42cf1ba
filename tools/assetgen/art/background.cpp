// The 640x480 backdrop. The game multiplies it by a dark random tint, so it is
// drawn bright and nearly colourless, with low-contrast detail: bevelled hex
// panels, engraved lines, a few lit cells and a soft cloudy light over them.
#include "art/pictures.h"
#include "art/shapes.h"
#include "art/surface.h"

namespace assetgen {
namespace {

// Distance from a panel's edge to its face, apothem of each hex panel.
constexpr float kApothem = 21.0f;
constexpr float kBevel = 3.0f;

struct HexCell {
  Vec2 local;     // point relative to the panel centre, in units where the apothem is 0.5
  Vec2 centre;    // panel centre in pixels
  float edge;     // distance to the panel edge in pixels (0 on the seam)
  Vec2 outward;   // normal of the nearest edge, pointing away from the centre
};

HexCell hexCell(Vec2 p) {
  const float k = 1.0f / (2.0f * kApothem);
  const Vec2 s{1.0f, 1.7320508f};
  Vec2 q = p * k;
  auto wrap = [](float v, float m) { return v - m * std::floor(v / m); };
  Vec2 a{wrap(q.x, s.x) - s.x / 2, wrap(q.y, s.y) - s.y / 2};
  Vec2 b{wrap(q.x - s.x / 2, s.x) - s.x / 2, wrap(q.y - s.y / 2, s.y) - s.y / 2};
  HexCell c;
  c.local = dot(a, a) < dot(b, b) ? a : b;
  c.centre = (q - c.local) * (1.0f / k);
  float ax = std::fabs(c.local.x), ay = std::fabs(c.local.y);
  float slant = ax * 0.5f + ay * 0.8660254f;
  float sx = c.local.x < 0 ? -1.0f : 1.0f, sy = c.local.y < 0 ? -1.0f : 1.0f;
  if (ax > slant) {
    c.edge = (0.5f - ax) / k;
    c.outward = {sx, 0};
  } else {
    c.edge = (0.5f - slant) / k;
    c.outward = {sx * 0.5f, sy * 0.8660254f};
  }
  return c;
}

Color backdrop(Vec2 p) {
  HexCell h = hexCell(p);
  // Unsigned products: the same bits as before, without signed overflow.
  uint32_t id = uint32_t(int(std::lround(h.centre.x))) * 73856093u ^
                uint32_t(int(std::lround(h.centre.y))) * 19349663u;
  float r = hash01(int(id & 0xffff), int(id >> 16), 7);

  // Panel face with a gentle bevel lit from the top left, and a seam between panels.
  float k = 1.0f;
  if (h.edge < kBevel) {
    float t = clamp01(h.edge / kBevel);
    float slope = 0.9f * (1.0f - t);
    Vec3 n = normalize({h.outward.x * slope, h.outward.y * slope, 1});
    k = (0.3f + 1.09f * diffuse(n)) / (0.3f + 1.09f * diffuse({0, 0, 1}));
    k = lerp(1.0f, k, 0.55f);
  }
  k *= lerp(0.72f, 1.0f, smoothstep(0.0f, 0.9f, h.edge));
  // Each panel sits at its own slight shade.
  k *= 0.95f + 0.06f * r;

  // Engraved inner outlines on some panels, a lit lens on a few.
  float inner = 0.5f * 0.55f;
  float slant = std::max(std::fabs(h.local.x), std::fabs(h.local.x) * 0.5f + std::fabs(h.local.y) * 0.8660254f);
  float radius = length(h.local) * 2.0f * kApothem;
  float glow = 0;
  if (r > 0.58f) {
    float line = std::fabs(slant - inner) * 2.0f * kApothem;
    k *= 1.0f - 0.07f * (1.0f - smoothstep(0.3f, 1.0f, line));
    k *= 1.0f + 0.04f * (1.0f - smoothstep(-0.5f, 0.5f, line - 0.9f)) * (slant < inner ? 0.0f : 1.0f);
  } else if (r < 0.09f) {
    // A lit lens with a soft halo over its panel.
    glow = std::exp(-radius * radius / 90.0f) * 0.16f + std::exp(-radius * radius / 5.0f) * 0.22f;
    float ring = std::fabs(radius - 5.5f);
    k *= 1.0f - 0.08f * (1.0f - smoothstep(0.3f, 1.0f, ring));
  } else if (r < 0.3f) {
    // Circuit traces engraved from a ring at the centre out to two corners.
    int first = int(r * 60.0f) % 6;
    auto groove = [&](Vec2 q) {
      float d = sdRing(q, h.centre, 3.2f, 0.55f);
      for (int i : {first, (first + 2 + int(r * 100.0f) % 3) % 6}) {
        float a = float(i) * kPi / 3.0f + kPi / 6.0f;
        Vec2 dir{std::cos(a), std::sin(a)};
        d = std::min(d, sdSegment(q, h.centre + dir * 3.2f, h.centre + dir * (kApothem * 1.16f), 0.55f));
      }
      return d;
    };
    float d = groove(p);
    k *= 1.0f - 0.09f * (1.0f - smoothstep(0.0f, 0.7f, d));
    // The lower lip of the groove catches the light.
    float lip = groove(p - Vec2{0.5f, 0.8f});
    k *= 1.0f + 0.05f * (1.0f - smoothstep(0.0f, 0.7f, lip)) * smoothstep(0.0f, 0.6f, d);
  } else if (r < 0.42f) {
    // Two screw heads on opposite corners of the face.
    for (int i = 0; i < 2; ++i) {
      float a = float(i * 3) * kPi / 3.0f + kPi / 6.0f;
      Vec2 c = h.centre + Vec2{std::cos(a), std::sin(a)} * (kApothem * 0.68f);
      float d = length(p - c);
      k *= 1.0f - 0.12f * (1.0f - smoothstep(0.9f, 1.5f, d));
      k *= 1.0f + 0.08f * (1.0f - smoothstep(0.0f, 0.8f, length(p - c + Vec2{0.4f, 0.4f})));
    }
  }
  // Fine grain on the panel faces.
  k *= 0.985f + 0.03f * fbm(p.x * 0.45f, p.y * 0.45f, 2, 304);

  // Soft cloudy light over the whole field, and a faint fall-off toward the corners.
  float cloud = fbm(p.x / 170.0f, p.y / 170.0f, 5, 301);
  float wisp = fbm(p.x / 60.0f + cloud * 2.0f, p.y / 60.0f, 3, 302);
  float light = 0.8f + 0.22f * cloud + 0.06f * wisp;
  Vec2 v{(p.x - 320) / 320, (p.y - 240) / 240};
  light *= 1.0f - 0.1f * dot(v, v);
  Color cool = hex(0xe4ecff), warm = hex(0xfff0f4);
  Color base = mix(cool, warm, smoothstep(0.35f, 0.7f, fbm(p.x / 260.0f, p.y / 260.0f, 3, 303)));
  float b = k * light;
  return {std::min(base.r * b + glow, 1.0f), std::min(base.g * b + glow, 1.0f),
          std::min(base.b * b + glow, 1.0f), 1.0f};
}

}  // namespace

Picture drawBackground() {
  Canvas c(640, 480, 2);
  c.fillAll(backdrop);
  return c.resolve();
}

}  // namespace assetgen
