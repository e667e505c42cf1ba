// A level start as the game does it after a cleared level (reset, then the
// next level's music, tint, brick looks and layout), headless. Before timing,
// 10,000 level starts in a row show whether anything piles up: the counters
// give the pictures in the store and the heap memory in use gained.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include "game/frame_loop.h"
#include "game/start_up.h"
#include "platform/headless/headless.h"
#include "platform/image.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace {

double heapInUseMb() { return double(mallinfo2().uordblks) / (1 << 20); }

void nextLevel() {
  bf::FMUSIC_StopSong(bf::game().song);
  bf::FMUSIC_FreeSong(bf::game().song);
  bf::resetLevel();
  if (!bf::beginLevel()) std::abort();
}

void BM_LevelStart(benchmark::State& st) {
  if (chdir(BRICKFALL_DATA_DIR) != 0) {
    st.SkipWithError("no data folder");
    return;
  }
  bf::installHeadlessServices();
  bf::resetGame();
  if (bf::startUp(7) != 0 || !bf::beginLevel()) {
    st.SkipWithError("start-up failed");
    return;
  }
  for (int i = 0; i < 100; ++i) nextLevel();
  const double before = heapInUseMb();
  const int imagesBefore = bf::imageCount();
  for (int i = 0; i < 10000; ++i) nextLevel();
  st.counters["picturesGainedOver10000Levels"] = bf::imageCount() - imagesBefore;
  st.counters["heapMbGainedOver10000Levels"] = heapInUseMb() - before;
  for (auto _ : st) nextLevel();
}
BENCHMARK(BM_LevelStart)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
