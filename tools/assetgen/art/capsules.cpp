// The capsule pictures: 40x20 glowing pills that share one outline (the catch
// uses the green_ball picture for every kind), told apart by colour and symbol.
#include "art/icons.h"
#include "art/pictures.h"
#include "art/shapes.h"
#include "art/surface.h"

namespace assetgen {
namespace {

constexpr Vec2 kCentre{20, 10};

// The pill body; the two pixels round it hold only a faint glow.
float pillShape(Vec2 p) { return sdBox(p, kCentre, {18, 8}, 8.0f); }

struct CapsuleStyle {
  const char* name;
  uint32_t body;
};

// In the game's kind order: 1..17, then the warp capsule.
const CapsuleStyle kStyles[] = {
    {"green_ball", 0x1f9e46}, {"exp_ball", 0xe2600e},   {"invisible", 0x8593aa},
    {"slow_ball", 0x2e6ee0},  {"fast_ball", 0xd6321c},  {"extra_life", 0xee4b8a},
    {"fall_down", 0x9a6230},  {"magnet", 0x56606e},     {"grow_pad", 0x5cb81c},
    {"shrink_pad", 0xa8326e}, {"rotating", 0x7c44dc},   {"multi_ball", 0x2ab0ea},
    {"death", 0x2c1216},      {"score_up", 0xd9a20e},   {"random", 0x000000},
    {"8ball", 0x1e2c70},      {"mblur", 0x5a5aae},      {"warp_level", 0x00b4d6},
};

// Colour of the pill's body: its own hue, or a rainbow for the random capsule.
Color bodyColor(const CapsuleStyle& style, Vec2 p) {
  if (std::string(style.name) != "random") return hex(style.body);
  const Color hues[] = {hex(0xe23a3a), hex(0xe8a020), hex(0x3cb840), hex(0x2a7ae0), hex(0x8a3ee0)};
  float t = clamp01((p.x - 3.0f) / 34.0f) * 4.0f;
  int i = std::min(int(t), 3);
  return mix(hues[i], hues[i + 1], t - float(i));
}

Picture paintCapsule(const CapsuleStyle& style) {
  Canvas c(40, 20);
  Shape pill = pillShape;
  // Glow: its alpha depends only on the outline, so every capsule keeps the same
  // solid shape, and stays below half so it never counts as solid.
  c.fill([](Vec2 p) { return sdBox(p, kCentre, {20, 10}, 10.0f); },
         [&](Vec2 p) {
           float out = std::max(pill(p), 0.0f);
           Color g = mix(bodyColor(style, p), hex(0xffffff), 0.35f);
           return withAlpha(g, 0.42f * std::pow(1.0f - clamp01(out / 2.0f), 1.5f));
         });
  // Body: a glossy tube lit from the top left.
  c.fill(pill, [&](Vec2 p) {
    Surface s;
    Color base = bodyColor(style, p);
    s.albedo = mix(base, shade(base, 0.55f), clamp01((p.y - 4.0f) / 14.0f));
    s.normal = bevelNormal(pill, p, 6.0f);
    s.specular = 0.8f;
    s.shininess = 28;
    return light(s);
  });
  // Symbol: a soft drop shadow, a dark outline, then its own layers.
  std::vector<IconLayer> icon = capsuleIcon(style.name);
  Shape all = [icon](Vec2 p) {
    float d = 1e9f;
    for (const IconLayer& l : icon) d = unite(d, l.shape(p));
    return d;
  };
  c.fill([all](Vec2 p) { return all(p - Vec2{0.6f, 0.8f}) - 0.5f; }, hex(0x000000, 0.35f), Paint::Atop);
  c.fill([all](Vec2 p) { return all(p) - 0.7f; }, hex(0x0a0a14, 0.7f), Paint::Atop);
  for (const IconLayer& l : icon) c.fill(l.shape, l.shader, Paint::Atop);
  // Gloss over the top of the pill, over the symbol too, as on a glass capsule.
  c.fill([](Vec2 p) { return sdBox(p, {20, 5.2f}, {14.5f, 2.6f}, 2.6f); },
         [](Vec2 p) { return hex(0xffffff, 0.5f * (1.0f - clamp01((p.y - 2.6f) / 5.0f))); },
         Paint::Atop);
  // Thin dark rim.
  c.fill([pill](Vec2 p) { return intersect(pill(p), -(pill(p) + 0.7f)); }, hex(0x000000, 0.45f),
         Paint::Atop);
  return c.resolve();
}

}  // namespace

const std::vector<std::string>& capsuleNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (const CapsuleStyle& s : kStyles) v.push_back(s.name);
    return v;
  }();
  return names;
}

Picture drawCapsule(const std::string& name) {
  for (const CapsuleStyle& s : kStyles) {
    if (name == s.name) return paintCapsule(s);
  }
  return {};
}

}  // namespace assetgen
