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
  const float stops[][2] = {{-1.0f, 0.7f},  {-0.6f, 0.95f}, {-0.3f, 0.78f}, {-0.05f, 0.5f},
                            {0.08f, 0.18f}, {0.4f, 0.34f},  {0.75f, 0.55f}, {1.0f, 0.3f}};
  const int n = 8;
  if (ny <= stops[0][0]) return stops[0][1];
  for (int i = 1; i < n; ++i) {
    if (ny <= stops[i][0]) {
      float t = (ny - stops[i - 1][0]) / (stops[i][0] - stops[i - 1][0]);
      return lerp(stops[i - 1][1], stops[i][1], smoothstep(0.0f, 1.0f, t));
    }
  }
  return stops[n - 1][1];
}

// Polished metal of the given colour: the reflection, plus the light's glint.
Color chromeColor(Vec3 n, Color dark, Color bright) {
  Color c = mix(dark, bright, chrome(n.y));
  float glint = 0.7f * specular(n, 30.0f);
  return {c.r + glint, c.g + glint, c.b + glint, 1.0f};
}

// The paddle seen as a tube: its normal leans with the distance from the middle row.
Vec3 tubeNormal(Vec2 p) { return bevelNormal(paddleOutline, p, 7.5f); }

// A chrome paddle: coloured caps on the outer 15 pixels of each end, a polished
// body running from bodyDark to bodyBright, and a light strip of `stripe` along
// the middle glowing by stripeGlow.
Picture paintPaddle(Color leftCap, Color rightCap, Color bodyDark, Color bodyBright, Color stripe,
                    float stripeGlow) {
  Canvas c(104, 16);
  c.fill(paddleOutline, [&](Vec2 p) {
    Vec3 n = tubeNormal(p);
    float dx = p.x - kPaddleCentre.x;
    if (std::fabs(dx) > 37.0f) {
      Color base = dx < 0 ? leftCap : rightCap;
      return chromeColor(n, shade(base, 0.22f), mix(base, hex(0xffffff), 0.12f));
    }
    return chromeColor(n, bodyDark, bodyBright);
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
  c.fill([](Vec2 p) { return sdBox(p, {52, 3.0f}, {46, 0.55f}, 0.55f); },
         [](Vec2 p) {
           float fade = 1.0f - smoothstep(36.0f, 46.0f, std::fabs(p.x - 52));
           return hex(0xffffff, 0.7f * fade);
         },
         Paint::Atop);
  // Dark rim for a clean silhouette.
  c.fill([](Vec2 p) { return -(paddleOutline(p) + 0.7f); }, hex(0x05070c, 0.55f), Paint::Atop);
  return c.resolve();
}

}  // namespace

Picture drawPaddle() {
  return paintPaddle(hex(0x2a6cf0), hex(0x2a6cf0), hex(0x1c2230), hex(0xf2f6ff), hex(0x8af0ff), 0.3f);
}

Picture drawMagnetPaddle() {
  // A copper coil between a red and a blue pole, charged with a hot yellow light.
  return paintPaddle(hex(0xf02a1c), hex(0x2a5cff), hex(0x2a1206), hex(0xffc890), hex(0xfff070), 0.8f);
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
           Color c = chromeColor(s.normal, hex(0x3a4660), hex(0xf4f8ff));
           // Lit from the top left, a touch darker toward the bottom right.
           float k = 0.75f + 0.35f * diffuse(normalize(s.normal));
           c = shade(c, k);
           c = mix(c, hex(0x4a5a80), smoothstep(0.75f, 1.0f, length(d)) * 0.45f);
           return c;
         });
  // A sharp window highlight at the top left.
  c.fill([](Vec2 p) { return sdCircle(p, {4.3f, 3.9f}, 1.1f); }, hex(0xffffff, 0.85f), Paint::Atop);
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
