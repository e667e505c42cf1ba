// Fair games: every level's start drawn from the game's seed and the level's
// number alone, so two games of one seed meet the same levels however they
// were played; a plain game keeps drawing everything from the one generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_kind_input.h"
#include "game/frame_loop.h"
#include "game/run.h"
#include "game/start_up.h"
#include "game_fixture.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "state/game_state.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

// What a level's start made: its bricks, looks, tint and music.
struct LevelStart {
  BrickGrid bricks{};
  int looks[4] = {};
  int tint[3] = {};
  int music = 0;
  bool operator==(const LevelStart& other) const {
    return bricks == other.bricks && std::equal(looks, looks + 4, other.looks) &&
           std::equal(tint, tint + 3, other.tint) && music == other.music;
  }
};

LevelStart levelStartOf(const GameState& g) {
  LevelStart start;
  start.bricks = g.brickGrid;
  const int looks[4] = {g.brickNumber1, g.brickNumber2, g.brickNumber3, g.brickNumber4};
  std::copy(looks, looks + 4, start.looks);
  start.tint[0] = g.bgRed, start.tint[1] = g.bgGreen, start.tint[2] = g.bgBlue;
  start.music = g.musicChoice;
  return start;
}

class FairLevelsTest : public test::HeadlessGameTest {};

// Levels started one after another with the play between them made of a
// different number of the game generator's draws (as debris and capsules
// make): in a fair game each level is the same whatever was drawn before it.
TEST_F(FairLevelsTest, EachLevelIsTheSameAfterAnyPlayBeforeIt) {
  const int64_t seeds[] = {1, 20261218, -77, 4294967295LL};
  constexpr int kLevels = 5;
  for (const int64_t seed : seeds) {
    for (const bool fair : {true, false}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (fair ? ", fair" : ", plain"));
      // Play a: 3 draws between levels; play b: 500 draws and some reals.
      std::vector<LevelStart> a, b;
      for (std::vector<LevelStart>* run : {&a, &b}) {
        resetGame();
        ASSERT_EQ(startUp(seed), 0);
        game().fairGame = fair ? 1 : 0;
        for (int level = 1; level <= kLevels; ++level) {
          if (level > 1) resetLevel();
          ASSERT_TRUE(beginLevel());
          run->push_back(levelStartOf(game()));
          const int draws = run == &a ? 3 : 500;
          for (int i = 0; i < draws; ++i) randomInt(0, 99), randomReal(0.0f, 1.0f);
        }
        EXPECT_EQ(game().level, kLevels);
      }
      // The first level starts before any play, so it agrees either way.
      EXPECT_TRUE(a[0] == b[0]);
      for (int level = 2; level <= kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (fair)
          EXPECT_TRUE(a[size_t(level - 1)] == b[size_t(level - 1)]);
        else
          EXPECT_FALSE(a[size_t(level - 1)] == b[size_t(level - 1)]);
      }
      // Levels differ from one another, and from the other seeds' (a generator
      // that ignored the level number or the seed would repeat them).
      EXPECT_FALSE(a[1] == a[2]);
    }
  }
}

TEST_F(FairLevelsTest, LevelSeedsDependOnBothTheSeedAndTheLevel) {
  std::map<uint64_t, std::string> seen;
  for (const int64_t seed : {0LL, 1LL, -1LL, 20261218LL, 20261219LL}) {
    for (int level = 1; level <= 50; ++level) {
      const std::string name = std::to_string(seed) + "/" + std::to_string(level);
      const auto [it, fresh] = seen.emplace(levelSeed(seed, level), name);
      EXPECT_TRUE(fresh) << name << " has the level seed of " << it->second;
    }
  }
}

// A level start's draws stay on the level's own generator only while it
// starts: the game generator is where play left it, both during and after.
TEST_F(FairLevelsTest, TheLevelStartLeavesTheGameGeneratorAlone) {
  ASSERT_EQ(startUp(9), 0);
  game().fairGame = 1;
  const uint64_t before = gameRandom().state();
  ASSERT_TRUE(beginLevel());
  EXPECT_EQ(gameRandom().state(), before);
  randomInt(1, 6);
  EXPECT_NE(gameRandom().state(), before);
  // A plain game's level start draws from the game generator.
  resetGame();
  ASSERT_EQ(startUp(9), 0);
  const uint64_t plainBefore = gameRandom().state();
  ASSERT_TRUE(beginLevel());
  EXPECT_NE(gameRandom().state(), plainBefore);
}

// Whole games as a player plays them: the built-in player with hands of its
// own plays a day's game twice, differently; both meet the same levels, as
// long as both last. The day's seeds are asked as a program asks them.
struct Played {
  std::vector<LevelStart> levels;  // as each level's first frame ended
  int score = 0;
};

Played playDaily(int64_t seed, uint64_t hand, bool fair, int maxLevels) {
  const fs::path previous = fs::current_path();
  fs::current_path(BRICKFALL_DATA_DIR);
  HeadlessServices headless = installHeadlessServices(13);
  headless.display->setLimit(0);
  auto player = std::make_shared<AutoPlayer>(services().input, hand);
  auto kind = std::make_shared<GameKindInput>(player);
  kind->seed = seed;
  kind->fair = fair;
  services().input = kind;
  Played played;
  int lastLevel = 0;
  RunOptions options;
  options.maxFrames = 200000;
  options.frameStart = [&] { player->think(); };
  options.afterFrame = [&] {
    const GameState& g = game();
    if (g.level != lastLevel) {
      lastLevel = g.level;
      played.levels.push_back(levelStartOf(g));
    }
    played.score = g.score;
    return g.lives > 0 && g.level <= maxLevels;
  };
  runGame(options);
  runExitHandlers();
  fs::current_path(previous);
  return played;
}

TEST(FairGamesTest, TwoPlayersOfADailyGameMeetTheSameLevelsAndPlainGamesDoNot) {
  struct Case {
    int64_t seed;
    uint64_t handA, handB;
  };
  // Days whose games both hands play to level 4 or beyond.
  const Case cases[] = {{20261218, 2, 3}, {20261219, 2, 5}, {20270101, 3, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("seed " + std::to_string(c.seed));
    const Played a = playDaily(c.seed, c.handA, true, 4);
    const Played b = playDaily(c.seed, c.handB, true, 4);
    ASSERT_GE(a.levels.size(), 4u);
    ASSERT_GE(b.levels.size(), 4u);
    // Different play...
    EXPECT_NE(a.score, b.score);
    // ...the same levels, each bricks, looks, tint and music.
    for (size_t level = 0; level < 4; ++level) {
      SCOPED_TRACE("level " + std::to_string(level + 1));
      EXPECT_TRUE(a.levels[level] == b.levels[level]);
    }
    // Plain games of that seed played by the two hands part from level 2 on.
    const Played plainA = playDaily(c.seed, c.handA, false, 2);
    const Played plainB = playDaily(c.seed, c.handB, false, 2);
    ASSERT_GE(plainA.levels.size(), 2u);
    ASSERT_GE(plainB.levels.size(), 2u);
    EXPECT_TRUE(plainA.levels[0] == plainB.levels[0]);
    EXPECT_FALSE(plainA.levels[1] == plainB.levels[1]);
  }
}

}  // namespace
}  // namespace bf
