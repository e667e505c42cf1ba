// Long games played by the built-in player on the generated data, watched
// frame by frame: every variable stays in its range, the lists stay bounded,
// the game gets past its first level, and every capsule kind gets caught.
#include <string>
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/autoplay.h"
#include "census.h"
#include "entities/capsule_effects.h"
#include "game/run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/game_state.h"

#include "game_fixture.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

struct Played {
  Census census;
  int score = 0;
  int frames = 0;
};

// Plays one headless autoplay game of `frames` frames, frames of about 1/60 s.
Played play(int64_t seed, int frames) {
  const fs::path previous = fs::current_path();
  fs::current_path(BRICKFALL_DATA_DIR);
  HeadlessServices headless = installHeadlessServices(13);
  headless.display->setLimit(0);
  auto player = std::make_shared<AutoPlayer>(services().input);
  services().input = player;

  Played played;
  RunOptions options;
  options.seed = seed;
  options.maxFrames = frames;
  options.frameStart = [&] {
    player->think();
    played.census.beforeFrame();
  };
  options.frameEnd = [&] {
    played.census.afterFrame();
    played.frames += 1;
  };
  EXPECT_EQ(runGame(options), 0);
  played.score = game().score;
  runExitHandlers();
  fs::current_path(previous);
  return played;
}

TEST(LongGames, AutoplayGamesStayInRangeAndMoveOn) {
  std::map<int, int> caught;
  int livesLost = 0;
  for (int64_t seed : {3, 5, 11, 23}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Played p = play(seed, 100000);
    EXPECT_EQ(p.frames, 100000);
    for (const std::string& v : p.census.violations) ADD_FAILURE() << "out of range at " << v;
    EXPECT_GE(p.census.highestLevel, 2) << "never cleared the first level";
    EXPECT_GT(p.score, 0);
    EXPECT_LE(p.census.mostBalls, 200u);
    EXPECT_LE(p.census.mostCapsules, 100u);
    EXPECT_LE(p.census.mostParticles, 2000u);
    EXPECT_LE(p.census.mostTrails, 3000u);
    livesLost += p.census.livesLost;
    for (const auto& [kind, count] : p.census.catches) caught[kind] += count;
  }
  EXPECT_GT(livesLost, 0);
  for (int kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, int(kCapsuleWarpLevel)})
    EXPECT_GT(caught[kind], 0) << "no " << capsuleName(kind) << " capsule was caught";
}

int intField(const std::string& dump, const std::string& name) {
  const size_t at = dump.find("\"" + name + "\":");
  if (at == std::string::npos) return -1;
  return std::stoi(dump.substr(at + name.size() + 3));
}

TEST(LongGames, AutoplayRunsOfTheBinaryRepeatExactly) {
  const std::string first = test::binaryDumpOf("--autoplay --seed 3 --frames 30000");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(test::binaryDumpOf("--autoplay --seed 3 --frames 30000"), first);
  // The player broke bricks and scored.
  EXPECT_GT(intField(first, "score"), 0);
  // The first frame has counted the level's bricks.
  const std::string start = test::binaryDumpOf("--seed 3 --frames 1");
  ASSERT_GT(intField(start, "bricksLeft"), 0);
  EXPECT_TRUE(intField(first, "level") > 1 ||
              intField(first, "bricksLeft") < intField(start, "bricksLeft"));
}

}  // namespace
}  // namespace bf
