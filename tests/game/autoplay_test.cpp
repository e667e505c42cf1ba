// The built-in player on the generated data, in fields made to stall it: the
// last bricks in the far columns, and a ball flying level. It must finish the
// level (or bring the ball down) in a bounded time of play, acting only
// through the pointer and the buttons as before.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/autoplay.h"
#include "entities/ball.h"
#include "game/run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

struct Outcome {
  int frames = 0;             // frames played
  double levelSeconds = 0.0;  // game time until the first level was cleared (or the end)
  bool cleared = false;
  int rightButtonFrames = 0;  // frames the player held the right button
};

// Plays a headless autoplay game on the generated data whose first level is
// reshaped by `setUp` before its first frame; stops once the level is cleared,
// or after `frames`.
Outcome playLevel(int64_t seed, int frames, const std::function<void(GameState&)>& setUp) {
  const fs::path previous = fs::current_path();
  fs::current_path(BRICKFALL_DATA_DIR);
  HeadlessServices headless = installHeadlessServices(13);
  headless.display->setLimit(0);
  auto player = std::make_shared<AutoPlayer>(services().input);
  services().input = player;
  Outcome outcome;
  bool shaped = false;
  RunOptions options;
  options.seed = seed;
  options.maxFrames = frames;
  options.frameStart = [&] {
    if (!shaped) setUp(game()), shaped = true;
    player->think();
  };
  options.frameEnd = [&] {
    GameState& g = game();
    outcome.frames += 1;
    if (g.paused == 0 && g.lives > 0) outcome.levelSeconds += g.frameDelta;
    if (player->mouseDown(kMouseRight) != 0) outcome.rightButtonFrames += 1;
    if (g.levelCleared == 1) outcome.cleared = true;
  };
  options.afterFrame = [&] { return !outcome.cleared; };
  EXPECT_EQ(runGame(options), 0);
  runExitHandlers();
  fs::current_path(previous);
  return outcome;
}

// Fifteen bricks (some needing two or three strikes) left in the two
// rightmost columns, the rest of the field empty: more than the ten under
// which warp capsules start to fall. The returns aimed at the lowest brick in
// view took 62 to 133 s of play on these seeds (and half an hour in a game
// with several balls); returns sent along paths traced to a brick take well
// under a minute.
TEST(AutoPlayerTest, ClearsTheLastBricksInTheFarColumnsQuickly) {
  for (int64_t seed : {1, 2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Outcome o = playLevel(seed, 20000, [](GameState& g) {
      g.brickGrid = {};
      const int column18[] = {2, 3, 3, 3, 2, 2, 2, 2};
      for (int row = 2; row <= 9; ++row) g.brickGrid[18][row] = column18[row - 2];
      for (int row = 2; row <= 8; ++row) g.brickGrid[19][row] = 1;
    });
    EXPECT_TRUE(o.cleared) << "after " << o.frames << " frames, " << o.levelSeconds << " s";
    EXPECT_LT(o.levelSeconds, 45.0);
  }
}

// A ball flying exactly level between the walls never comes down by itself;
// the player holds the right button until it turns toward the paddle.
TEST(AutoPlayerTest, BendsABallFlyingLevelDownWithTheRightButton) {
  float angleAfter = 0.0f;
  const Outcome o = playLevel(4, 400, [&](GameState& g) {
    g.brickGrid = {};
    g.brickGrid[0][0] = 1;  // the level goes on
    for (auto entries = g.ballList.enumerator(); entries.hasNext();) {
      auto ball = std::static_pointer_cast<Ball>(entries.nextObject());
      if (!ball) continue;
      ball->launched = 1;
      ball->serving = 0;
      ball->x = 320.0f;
      ball->y = 300.0f;
      ball->angle = 180.0f;
    }
  });
  for (auto entries = game().ballList.enumerator(); entries.hasNext();)
    if (auto ball = std::static_pointer_cast<Ball>(entries.nextObject())) angleAfter = ball->angle;
  EXPECT_GT(o.rightButtonFrames, 0);
  // Held no longer than it takes to turn the ball about 6 degrees, a few times over.
  EXPECT_LT(o.rightButtonFrames, 60);
  EXPECT_GT(std::abs(std::sin(angleAfter * 3.14159265f / 180.0f)), 0.09f);
}

}  // namespace
}  // namespace bf
