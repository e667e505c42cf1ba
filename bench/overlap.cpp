// imagesOverlap per call, for the pairs the game tests every frame: the ball
// against bricks (flat and turned) and the paddle, and a capsule against the
// paddle. Each runs over a ring of placements, half touching, half one pixel clear.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

namespace {

// Opaque where the pixel centre lies within `radius` of the rectangle shrunk by it.
std::vector<uint8_t> roundedRect(int width, int height, double radius) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      double px = x + 0.5, py = y + 0.5;
      double cx = std::clamp(px, radius, width - radius), cy = std::clamp(py, radius, height - radius);
      if ((px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius)
        std::fill_n(&rgba[(size_t(y) * width + x) * 4], 4, uint8_t(255));
    }
  return rgba;
}

struct Shapes {
  int ball, brick, paddle, capsule;
  Shapes() {
    bf::clearImages();
    bf::setImageAutoMidHandle(true);
    ball = bf::addImage("ball", roundedRect(12, 12, 6.0), 12, 12, bf::kImageMasked);
    brick = bf::addImage("brick", roundedRect(32, 16, 0.0), 32, 16, bf::kImageMasked);
    paddle = bf::addImage("paddle", roundedRect(104, 16, 6.0), 104, 16, bf::kImageMasked);
    capsule = bf::addImage("capsule", roundedRect(32, 16, 8.0), 32, 16, bf::kImageMasked);
    bf::setImageAutoMidHandle(false);
  }
};

const Shapes& shapes() {
  static Shapes s;
  return s;
}

struct Side {
  int image;
  float rotation, scaleX;
};

struct Placement {
  int x, y;
};

// For each of 64 headings around `fixed` (at 320, 240), the last place where
// `moving` still overlaps it and the first place where it no longer does.
std::vector<Placement> ring(const Side& moving, const Side& fixed) {
  std::vector<Placement> out;
  auto hits = [&](int x, int y) {
    return bf::imagesOverlap(moving.image, x, y, 0, moving.rotation, moving.scaleX, 1.0f,
                             fixed.image, 320, 240, 0, fixed.rotation, fixed.scaleX, 1.0f);
  };
  for (int k = 0; k < 64; ++k) {
    double heading = k * std::numbers::pi / 32.0;
    auto at = [&](int d) {
      return Placement{320 + int(std::lround(d * std::cos(heading))),
                       240 - int(std::lround(d * std::sin(heading)))};
    };
    int d = 0;
    while (d < 300 && hits(at(d).x, at(d).y)) ++d;
    out.push_back(at(std::max(0, d - 1)));
    out.push_back(at(d));
  }
  return out;
}

void runRing(benchmark::State& state, const Side& moving, const Side& fixed) {
  const std::vector<Placement> places = ring(moving, fixed);
  size_t i = 0;
  int64_t overlapping = 0;
  for (auto _ : state) {
    const Placement& p = places[i];
    bool hit = bf::imagesOverlap(moving.image, p.x, p.y, 0, moving.rotation, moving.scaleX, 1.0f,
                                 fixed.image, 320, 240, 0, fixed.rotation, fixed.scaleX, 1.0f);
    benchmark::DoNotOptimize(hit);
    overlapping += hit;
    if (++i == places.size()) i = 0;
  }
  state.counters["overlapping"] =
      benchmark::Counter(double(overlapping) / double(std::max<int64_t>(1, state.iterations())));
}

void BallBrickFlat(benchmark::State& state) {
  runRing(state, {shapes().ball, 0.0f, 1.0f}, {shapes().brick, 0.0f, 1.0f});
}
void BallBrickTurned37(benchmark::State& state) {
  runRing(state, {shapes().ball, 0.0f, 1.0f}, {shapes().brick, 37.0f, 1.0f});
}
void BallPaddleScaled19(benchmark::State& state) {
  runRing(state, {shapes().ball, 0.0f, 1.0f}, {shapes().paddle, 0.0f, 1.9f});
}
void CapsulePaddle(benchmark::State& state) {
  runRing(state, {shapes().capsule, 0.0f, 1.0f}, {shapes().paddle, 0.0f, 1.0f});
}
void CapsulePaddleScaled19(benchmark::State& state) {
  runRing(state, {shapes().capsule, 0.0f, 1.0f}, {shapes().paddle, 0.0f, 1.9f});
}

BENCHMARK(BallBrickFlat);
BENCHMARK(BallBrickTurned37);
BENCHMARK(BallPaddleScaled19);
BENCHMARK(CapsulePaddle);
BENCHMARK(CapsulePaddleScaled19);

}  // namespace

BENCHMARK_MAIN();
