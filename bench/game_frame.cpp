// The game-logic cost of one whole frame (runFrame) on the headless services,
// with draws recorded nowhere: the rules, the sweeps and their overlap tests,
// the entity passes and the calls into the drawing layer (which skips the
// display, as it keeps nothing), without rasterising.
//   Busy: a full field, 3 balls among the bricks, 100 pieces of debris.
//   Busiest: a full turning field, 10 balls among the bricks, 1,000 pieces of
//   debris and 20 capsules falling.
// Each frame starts from the same scene, rebuilt outside the timing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "game/frame_loop.h"
#include "game/frame_steps.h"
#include "game/start_up.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace {

struct SceneSize {
  int balls, particles, capsules;
  bool rotating;
};

class Scene {
 public:
  explicit Scene(SceneSize size) : size_(size) {
    std::filesystem::current_path(BRICKFALL_DATA_DIR);
    bf::resetGame();
    headless_ = bf::installHeadlessServices(13);
    headless_.display->setLimit(0);
    bf::startUp(1);
    bf::beginLevel();
    // A full field of the four looks with a hole around every ball's place,
    // so each ball touches bricks on every side.
    bf::GameState& g = bf::game();
    for (int x = 0; x < bf::kPlayedCells; ++x)
      for (int y = 0; y < bf::kPlayedCells; ++y) field_[x][y] = 1 + (x + y) % 4;
    for (int i = 0; i < size_.balls; ++i) {
      const auto [cx, cy] = ballCell(i);
      field_[cx][cy] = 0;
    }
    g.ballList.clear();
    g.ballCount = 0;
    for (int i = 0; i < size_.balls; ++i) {
      const auto [cx, cy] = ballCell(i);
      balls_.push_back(bf::Ball::create(float(bf::cellCentreX(cx)), float(bf::cellCentreY(cy)), 0, 30 + 37 * i));
    }
  }

  // Puts the scene back as it was before the last frame.
  void rebuild() {
    bf::GameState& g = bf::game();
    g.brickGrid = field_;
    g.brickAngle = {};
    g.rotatingActive = size_.rotating ? 1 : 0;
    bf::restartStopwatch(g.rotatingStopwatch);
    g.lives = 3;
    g.paused = 0;
    g.score = 0;
    g.ballList.clear();
    g.ballCount = 0;
    for (size_t i = 0; i < balls_.size(); ++i) {
      const auto [cx, cy] = ballCell(int(i));
      balls_[i] = bf::Ball::create(float(bf::cellCentreX(cx)), float(bf::cellCentreY(cy)), 0, 30 + 37 * int(i));
    }
    g.particleList.clear();
    for (int i = 0; i < size_.particles; ++i)
      bf::Particle::create(float(20 + (i * 37) % 600), float(340 + (i * 13) % 100), 1 + i % 4, i % 360);
    g.capsuleList.clear();
    for (int i = 0; i < size_.capsules; ++i)
      bf::Capsule::create(float(20 + i * 30), 350.0f, 1 + i % 17);
    g.trailList.clear();
  }

 private:
  // Balls sit in rows 3.. of every other column pair, away from each other.
  std::pair<int, int> ballCell(int i) const { return {2 + (i % 5) * 4, 3 + (i / 5) * 6}; }

  SceneSize size_;
  bf::HeadlessServices headless_;
  bf::BrickGrid field_{};
  std::vector<std::shared_ptr<bf::Ball>> balls_;
};

void runScene(benchmark::State& state, SceneSize size) {
  Scene scene(size);
  for (auto _ : state) {
    state.PauseTiming();
    scene.rebuild();
    state.ResumeTiming();
    bf::runFrame();
  }
  state.counters["balls"] = size.balls;
  state.counters["particles"] = size.particles;
  state.counters["capsules"] = size.capsules;
  bf::runExitHandlers();
}

void BusyFrame(benchmark::State& state) { runScene(state, {3, 100, 0, false}); }
void BusiestFrame(benchmark::State& state) { runScene(state, {10, 1000, 20, true}); }
// The same frame with the timing paused and resumed around nothing: the
// overhead that the two figures above include.
void TimingPauseOverhead(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    state.ResumeTiming();
  }
}

BENCHMARK(BusyFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BusiestFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(TimingPauseOverhead)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
