// The paddles, the ball and the trail dot.
#include "art/pictures.h"
#include "art/shapes.h"
#include "art/surface.h"

namespace assetgen {
namespace {

constexpr Vec2 kPaddleCentre{52, 8};

// Full 104x16 pill: the top rows stay solid across the middle, where a served
// ball first touches the paddle.
float paddleOutline(Vec2 p) { return sdBox(p, kPaddleCentre, {52, 8}, 8.0f); }

// Brightness of a chrome reflection for a normal leaning `ny` (-1 up .. 1 down):
// bright sky above, a dark horizon just below the middle, a dim floor.
float chrome(float ny) {
  const float stops[][2] = {{-1.0f, 0.75f}, {-0.55f, 1.0f}, {-0.2f, 0.82f}, {0.05f, 0.28f},
                            {0.35f, 0.42f}, {0.7f, 0.62f},  {1.0f, 0.4f}};
  if (ny <= stops[0][0]) return stops[0][1];
  for (int i = 1; i < 7; ++i) {
    if (ny <= stops[i][0]) {
      float t = (ny - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]);
      return lerp(stops[i - 1][1], stops[i][1], smoothstep(0.0f, 1.0f, t));
    }
  }
  return stops[6][1];
}

// The paddle seen as a tube: its normal leans with the distance from the middle row.
Vec3 tubeNormal(Vec2 p) {
  Vec3 n = bevelNormal(paddleOutline, p, 7.5f);
  return n;
}

// A paddle whose caps (the outer `capWidth` pixels at each end) take their colour
// from capColor, and whose middle is chrome tinted by bodyTint.
Picture paintPaddle(Color leftCap, Color rightCap, Color bodyTint, Color stripe, float stripeGlow) {
  Canvas c(104, 16);
  c.fill(paddleOutline, [&](Vec2 p) {
    Vec3 n = tubeNormal(p);
    float dx = p.x - kPaddleCentre.x;
    bool cap = std::fabs(dx) > 37.0f;
    float env = chrome(n.y);
    Surface s;
    s.normal = n;
    if (cap) {
      Color base = dx < 0 ? leftCap : rightCap;
      s.albedo = shade(base, 0.45f + 0.75f * env);
      s.specular = 0.9f;
      s.shininess = 30;
    } else {
      s.albedo = shade(bodyTint, env);
      s.specular = 0.6f;
      s.shininess = 18;
    }
    return light(s);
  });
  // Dark seams between the caps and the body.
  c.fill([](Vec2 p) { return std::fabs(std::fabs(p.x - kPaddleCentre.x) - 37.0f) - 0.6f; },
         hex(0x10141c, 0.8f), Paint::Atop);
  // A light strip along the middle of the body.
  c.fill([](Vec2 p) { return sdBox(p, {52, 8.5f}, {33, 1.2f}, 1.2f); },
         [&](Vec2 p) {
           float fade = 1.0f - smoothstep(26.0f, 33.0f, std::fabs(p.x - 52));
           return withAlpha(stripe, 0.9f * fade);
         },
         Paint::Atop);
  c.fill([](Vec2 p) { return sdBox(p, {52, 8.5f}, {34, 3.0f}, 3.0f); },
         [&](Vec2 p) {
           float d = std::fabs(p.y - 8.5f);
           float fade = 1.0f - smoothstep(26.0f, 34.0f, std::fabs(p.x - 52));
           return withAlpha(stripe, stripeGlow * fade * (1.0f - smoothstep(0.0f, 3.0f, d)));
         },
         Paint::AddAtop);
  // A crisp highlight along the upper edge of the tube.
  c.fill([](Vec2 p) { return sdBox(p, {52, 3.2f}, {44, 0.6f}, 0.6f); },
         [](Vec2 p) {
           float fade = 1.0f - smoothstep(30.0f, 44.0f, std::fabs(p.x - 52));
           return hex(0xffffff, 0.55f * fade);
         },
         Paint::Atop);
  // Dark rim for a clean silhouette.
  c.fill([](Vec2 p) { return -(paddleOutline(p) + 0.7f); }, hex(0x05070c, 0.55f), Paint::Atop);
  return c.resolve();
}

}  // namespace

Picture drawPaddle() {
  return paintPaddle(hex(0x1f5fd8), hex(0x1f5fd8), hex(0xe6ecf4), hex(0x7fe8ff), 0.35f);
}

Picture drawMagnetPaddle() {
  return paintPaddle(hex(0xe0221c), hex(0x2452ff), hex(0x7c7892), hex(0xffe070), 0.8f);
}

Picture drawBall() {
  Canvas c(12, 12);
  const Vec2 centre{6, 6};
  c.fill([&](Vec2 p) { return sdCircle(p, centre, 6.0f); },
         [&](Vec2 p) {
           Vec2 d = (p - centre) * (1.0f / 6.0f);
           float z = std::sqrt(std::max(1.0f - dot(d, d), 0.0f));
           Surface s;
           s.normal = {d.x, d.y, std::max(z, 0.05f)};
           // Pearl-white with a cool rim; the chrome reflection gives it depth.
           float env = chrome(d.y * 0.9f + 0.1f);
           s.albedo = mix(hex(0x8c9ab0), hex(0xffffff), env);
           s.albedo = mix(s.albedo, hex(0x5a6a90), smoothstep(0.7f, 1.0f, length(d)) * 0.5f);
           s.specular = 1.4f;
           s.shininess = 40;
           return light(s);
         });
  // A sharp window highlight at the top left.
  c.fill([](Vec2 p) { return sdCircle(p, {4.2f, 3.8f}, 1.3f); }, hex(0xffffff, 0.9f), Paint::Atop);
  return c.resolve();
}

Picture drawTrailDot() {
  Canvas c(32, 32);
  c.fill([](Vec2 p) { return sdCircle(p, {16, 16}, 16.0f); },
         [](Vec2 p) {
           float r = length(p - Vec2{16, 16}) / 16.0f;
           return hex(0xffffff, std::pow(clamp01(1.0f - r), 1.6f));
         });
  return c.resolve();
}

}  // namespace assetgen
