/*
 * Turns a capsule's name into the symbol painted on its pill, as a list of layers that each pair a
 * distance shape with a shader. Coordinates are pixels of the 40x20 capsule, centred on (20, 10)
 * with y growing downward. capsuleIcon picks the symbol and small builders assemble it from discs,
 * strokes and polygons. List order is paint order, so later layers cover earlier ones;
 * paintCapsule also joins all the shapes to make the shadow and dark outline. Shapes and shaders
 * run after the builders return, so they capture what they need by value.
 */
#include "art/icons.h"

#include "art/shapes.h"
#include "art/surface.h"

namespace assetgen {
namespace {

constexpr float kStroke = 1.1f;
const Color kInk = hex(0xfdfdff);

Shader flat(Color c) {
  return [c](Vec2) { return c; };
}

IconLayer layer(Shape s, Color c) { return {std::move(s), flat(c)}; }

// The shape and the shader get the same centre and radius, so the shading turns edge-on just where
// the disc ends.
IconLayer ball(Vec2 c, float r, Color base) {
  return {[c, r](Vec2 p) { return sdCircle(p, c, r); }, sphereShader(c, r, base)};
}

// Arrow head: a triangle with its tip at `tip`, pointing along `dir`.
std::vector<Vec2> arrowHead(Vec2 tip, Vec2 dir, float length, float halfWidth) {
  // dir must have length 1 for the sizes to be in pixels. A tip at (20, 16.2) pointing down, 5
  // long with half-width 4.6, gets its back corners at (15.4, 11.2) and (24.6, 11.2).
  Vec2 back = tip - dir * length;
  Vec2 side{-dir.y * halfWidth, dir.x * halfWidth};
  return {tip, back + side, back - side};
}

std::vector<IconLayer> eye() {
  // Almond of two overlapping discs, an iris and a pupil.
  const float r = 8.125f, off = 4.125f;
  // The discs' centres lie 4.125 above and below the middle, so their overlap is 8.125 - 4.125 = 4
  // high each way and sqrt(8.125² - 4.125²) = 7 wide each way: an eye of 14 by 8.
  Shape almond = [=](Vec2 p) {
    return intersect(sdCircle(p, {20, 10 - off}, r), sdCircle(p, {20, 10 + off}, r));
  };
  return {layer(almond, kInk), ball({20, 10}, 3.0f, hex(0x2a64c8)),
          layer([](Vec2 p) { return sdCircle(p, {20, 10}, 1.4f); }, hex(0x05060a)),
          layer([](Vec2 p) { return sdCircle(p, {19, 9}, 0.7f); }, hex(0xffffff))};
}

std::vector<IconLayer> snail() {
  // A slug body with a raised head and two feelers, under a spiral shell.
  Shape body = [](Vec2 p) {
    float d = sdSegment(p, {14.2f, 14.0f}, {28.0f, 14.6f}, 1.7f);
    d = unite(d, sdSegment(p, {14.2f, 13.6f}, {12.2f, 9.8f}, 1.8f));
    d = unite(d, sdSegment(p, {11.6f, 9.2f}, {10.2f, 5.6f}, 0.5f));
    return unite(d, sdSegment(p, {12.8f, 9.0f}, {13.8f, 5.4f}, 0.5f));
  };
  Shape spiral = [](Vec2 p) {
    return unite(sdArc(p, {22.0f, 9.6f}, 2.6f, 0.55f, 0.3f * kPi, 1.9f * kPi),
                 sdCircle(p, {22.0f, 9.6f}, 0.9f));
  };
  return {layer(body, hex(0xe8f0ff)), ball({22.0f, 9.6f}, 4.9f, hex(0xf0a040)),
          layer(spiral, hex(0x6a3208, 0.95f))};
}

std::vector<IconLayer> skull() {
  Shape head = [](Vec2 p) {
    float d = unite(sdCircle(p, {20, 8.6f}, 4.8f), sdBox(p, {20, 13.3f}, {2.9f, 2.2f}, 0.8f));
    // The two cuts run on to y 16, past the jaw's lower edge at 15.5, so the gaps between the
    // teeth open at the bottom.
    d = subtract(d, sdSegment(p, {19.0f, 14.2f}, {19.0f, 16.0f}, 0.3f));
    return subtract(d, sdSegment(p, {21.0f, 14.2f}, {21.0f, 16.0f}, 0.3f));
  };
  Shape sockets = [](Vec2 p) {
    float d = unite(sdCircle(p, {18.0f, 9.3f}, 1.5f), sdCircle(p, {22.0f, 9.3f}, 1.5f));
    return unite(d, sdPolygon(p, {{20, 10.9f}, {19.2f, 12.4f}, {20.8f, 12.4f}}));
  };
  return {layer(head, hex(0xf6f0df)), layer(sockets, hex(0x1a0204)),
          layer([](Vec2 p) { return unite(sdCircle(p, {18.0f, 9.4f}, 0.6f), sdCircle(p, {22.0f, 9.4f}, 0.6f)); },
                hex(0xff3020))};
}

std::vector<IconLayer> dollar() {
  Shape s = [](Vec2 p) {
    float d = sdArc(p, {20, 7.7f}, 2.5f, kStroke * 0.9f, 0.35f, 1.5f * kPi);
    // The lower bowl is the upper one turned by half a circle (3.49 is about 0.35 + pi). The upper
    // ends at y 10.2 and the lower at 9.8, so the strokes overlap in the middle.
    d = unite(d, sdArc(p, {20, 12.3f}, 2.5f, kStroke * 0.9f, 3.49f, 2.5f * kPi));
    return unite(d, sdSegment(p, {20, 3.6f}, {20, 16.4f}, 0.8f));
  };
  return {layer(s, kInk)};
}

std::vector<IconLayer> question() {
  Shape s = [](Vec2 p) {
    const Vec2 c{20, 7.3f};
    const float r = 2.9f, a0 = -1.0f;
    // Finds where the hook's arc starts, about (21.6, 9.7), so the stem joins it without a gap.
    // The sine is negated because y grows downward; changing c, r or a0 moves the joint along.
    Vec2 end = c + Vec2{std::cos(a0) * r, -std::sin(a0) * r};
    float d = sdArc(p, c, r, kStroke, a0, 2.8f);
    d = unite(d, sdSegment(p, end, {20, 11.4f}, kStroke));
    return unite(d, sdCircle(p, {20, 14.8f}, 1.35f));
  };
  return {layer(s, kInk)};
}

std::vector<IconLayer> eightBall() {
  Shape eight = [](Vec2 p) {
    return unite(sdRing(p, {20.7f, 8.2f}, 1.0f, 0.5f), sdRing(p, {20.7f, 10.6f}, 1.25f, 0.5f));
  };
  return {ball({20, 10}, 5.6f, hex(0x202228)),
          layer([](Vec2 p) { return sdCircle(p, {20.7f, 9.4f}, 3.3f); }, hex(0xfafafa)),
          layer(eight, hex(0x08080a))};
}

std::vector<IconLayer> rotatingArrow() {
  const Vec2 c{20, 10};
  const float r = 4.0f, a0 = 0.6f * kPi, a1 = a0 + 1.55f * kPi;
  Vec2 end = c + Vec2{std::cos(a1) * r, -std::sin(a1) * r};
  // The direction of travel at the arc's end, in which the head points. The tip lies 2.6 beyond
  // the end and the head is 4.2 long, so its base reaches 1.6 back over the stroke and hides the
  // join.
  Vec2 tangent{-std::sin(a1), -std::cos(a1)};
  auto head = arrowHead(end + tangent * 2.6f, tangent, 4.2f, 3.0f);
  Shape s = [=](Vec2 p) { return unite(sdArc(p, c, r, 0.95f, a0, a1), sdPolygon(p, head)); };
  return {layer(s, kInk)};
}

std::vector<IconLayer> magnet() {
  Shape u = [](Vec2 p) {
    // The lower half circle forms the bend. The legs stand at 20 - 3.9 and 20 + 3.9, the arc's
    // radius, and reach down to y 9.1, just past its centre line, so the parts merge into one U.
    float d = sdArc(p, {20, 9.0f}, 3.9f, 1.7f, kPi, 2.0f * kPi);
    d = unite(d, sdBox(p, {16.1f, 6.5f}, {1.7f, 2.6f}, 0.2f));
    return unite(d, sdBox(p, {23.9f, 6.5f}, {1.7f, 2.6f}, 0.2f));
  };
  Shape tips = [](Vec2 p) {
    return unite(sdBox(p, {16.1f, 4.6f}, {1.7f, 1.1f}, 0.2f), sdBox(p, {23.9f, 4.6f}, {1.7f, 1.1f}, 0.2f));
  };
  return {layer(u, hex(0xff3a2e)), layer(tips, hex(0xe8eef6))};
}

std::vector<IconLayer> padArrows(bool outward) {
  std::vector<Vec2> left, right;
  Shape bar;
  // Both versions keep the heads' bases at x 12.6 and 27.4 and only swap the way they point.
  // Outward, a separate bar sits between them; inward, each head gets a short shaft that runs
  // under its base.
  if (outward) {
    left = arrowHead({8.6f, 10}, {-1, 0}, 4.0f, 3.4f);
    right = arrowHead({31.4f, 10}, {1, 0}, 4.0f, 3.4f);
    bar = [](Vec2 p) { return sdBox(p, {20, 10}, {5.8f, 1.5f}, 1.2f); };
  } else {
    left = arrowHead({16.6f, 10}, {1, 0}, 4.0f, 3.4f);
    right = arrowHead({23.4f, 10}, {-1, 0}, 4.0f, 3.4f);
    bar = [](Vec2 p) {
      return unite(sdSegment(p, {8.8f, 10}, {13, 10}, 1.2f), sdSegment(p, {27, 10}, {31.2f, 10}, 1.2f));
    };
  }
  Shape s = [=](Vec2 p) { return unite(bar(p), unite(sdPolygon(p, left), sdPolygon(p, right))); };
  return {layer(s, kInk)};
}

std::vector<IconLayer> motionBlur() {
  Shape streaks = [](Vec2 p) {
    float d = sdSegment(p, {10.5f, 7.4f}, {20, 7.4f}, 0.75f);
    d = unite(d, sdSegment(p, {8.5f, 10}, {20, 10}, 0.75f));
    return unite(d, sdSegment(p, {10.5f, 12.6f}, {20, 12.6f}, 0.75f));
  };
  // The streaks are clear at their left ends and nearly solid by x 19, just before the ball's edge
  // at 20.2. The ball is painted after them and covers where they end.
  Shader fade = [](Vec2 p) { return hex(0xffffff, smoothstep(8.0f, 19.0f, p.x)); };
  return {{streaks, fade}, ball({24, 10}, 3.8f, hex(0xe8ecff))};
}

}  // namespace

Shader sphereShader(Vec2 centre, float radius, Color base) {
  return [=](Vec2 p) {
    // Offset from the centre in radii, so its length is 0 in the middle and 1 at the rim; radius
    // must not be zero. The height of a unit sphere follows from it: halfway out, z is sqrt(1 -
    // 0.25), about 0.87. The max guards the root for points just outside the disc.
    Vec2 d = (p - centre) * (1.0f / radius);
    float z = std::sqrt(std::max(1.0f - dot(d, d), 0.0f));
    Surface s;
    s.albedo = base;
    // The floor on z keeps the normal tilted slightly toward the viewer at the rim, where z
    // reaches zero.
    s.normal = {d.x, d.y, std::max(z, 0.05f)};
    s.specular = 1.1f;
    s.shininess = 30;
    return light(s);
  };
}

// The names must match those in the capsule style table. For an unmatched name the list is empty,
// and paintCapsule then leaves the pill without a symbol.
std::vector<IconLayer> capsuleIcon(const std::string& name) {
  if (name == "green_ball") return {ball({20, 10}, 5.0f, hex(0x7dff5a))};
  if (name == "exp_ball") {
    // The arc starts on the bomb's rim near (21.9, 7.8) and ends near (24.9, 6), touching the
    // spark. Moving one of the three parts means moving the others.
    Shape fuse = [](Vec2 p) { return sdArc(p, {24.8f, 9.2f}, 3.2f, 0.55f, 1.55f, 2.7f); };
    Shape spark = [](Vec2 p) {
      float d = sdCircle(p, {25.3f, 5.0f}, 1.1f);
      d = unite(d, sdSegment(p, {23.3f, 5.0f}, {27.3f, 5.0f}, 0.35f));
      d = unite(d, sdSegment(p, {25.3f, 3.0f}, {25.3f, 7.0f}, 0.35f));
      return d;
    };
    return {ball({19, 11.2f}, 4.4f, hex(0x33343c)), layer(fuse, hex(0xd8c8a0)),
            layer(spark, hex(0xfff27a))};
  }
  if (name == "invisible") return eye();
  if (name == "slow_ball") return snail();
  if (name == "fast_ball") {
    std::vector<Vec2> bolt = {{22.8f, 3.4f}, {15.4f, 11.0f}, {19.4f, 11.0f}, {17.2f, 16.6f},
                              {24.6f, 8.8f}, {20.6f, 8.8f}, {24.0f, 3.4f}};
    // Taking 0.2 off the distance grows the bolt by that much all round and softens its corners.
    return {layer([bolt](Vec2 p) { return sdPolygon(p, bolt) - 0.2f; }, hex(0xfff4b0))};
  }
  if (name == "extra_life")
    return {layer([](Vec2 p) { return sdHeart(p, {20, 10.0f}, 10.5f); }, kInk)};
  if (name == "fall_down") {
    auto head = arrowHead({20, 16.2f}, {0, 1}, 5.0f, 4.6f);
    Shape s = [head](Vec2 p) {
      return unite(sdSegment(p, {20, 3.6f}, {20, 12.0f}, 1.4f), sdPolygon(p, head));
    };
    return {layer(s, kInk)};
  }
  if (name == "magnet") return magnet();
  if (name == "grow_pad") return padArrows(true);
  if (name == "shrink_pad") return padArrows(false);
  if (name == "rotating") return rotatingArrow();
  if (name == "multi_ball") {
    Color c = hex(0xf4f6ff);
    // The centres are at least 6.7 apart and the radii add up to 6, so the balls stay separate.
    return {ball({15.2f, 12.2f}, 3.0f, c), ball({24.8f, 12.2f}, 3.0f, c), ball({20, 7.4f}, 3.0f, c)};
  }
  if (name == "death") return skull();
  if (name == "score_up") return dollar();
  if (name == "random") return question();
  if (name == "8ball") return eightBall();
  if (name == "mblur") return motionBlur();
  if (name == "warp_level") {
    Shape s = [](Vec2 p) {
      // The first triangle's tip meets the base of the second at x 18.5, and growing both by 0.3
      // makes them overlap there. The bar starts at 26.3, leaving half a pixel after the second
      // tip.
      float d = sdPolygon(p, {{11.5f, 4.5f}, {11.5f, 15.5f}, {18.5f, 10}}) - 0.3f;
      d = unite(d, sdPolygon(p, {{18.5f, 4.5f}, {18.5f, 15.5f}, {25.5f, 10}}) - 0.3f);
      return unite(d, sdBox(p, {27.6f, 10}, {1.3f, 5.5f}, 0.4f));
    };
    return {layer(s, kInk)};
  }
  return {};
}

}  // namespace assetgen
