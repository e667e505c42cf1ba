// The demo's run: a game over brings a new demo game on another seed, a key
// hands over a game of the person's own, Escape ends everything.
#include <gtest/gtest.h>

#include "app/demo_run.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "state/game_state.h"

namespace bf::test {
namespace {

class DemoRunTest : public HeadlessGameTest {};

TEST_F(DemoRunTest, GameOverBringsANewDemoAndAKeyHandsOverAGame) {
  headless.clock->setMsPerShownFrame(13);
  auto scripted = headless.input;
  const std::shared_ptr<Input> person = scripted;
  enum Phase { FirstDemo, GameOver, SecondDemo, PersonsGame } phase = FirstDemo;
  int frame = 0, phaseStart = 0, playerFrames = 0, gameOverFrame = 0, secondDemoFrame = 0;
  std::vector<int> tints;
  auto tint = [] { return game().bgRed * 65536 + game().bgGreen * 256 + game().bgBlue; };
  RunOptions options;
  options.seed = 4;
  options.maxFrames = 5000;
  // The person's table and hints: kept from the built-in player's games, theirs
  // once they take over.
  extras.scoresPath = "/nonexistent/scores";
  extras.showHints = true;
  options.frameEnd = [&] {
    ++frame;
    const GameState& g = game();
    const bool persons = services().input == person;
    EXPECT_EQ(extras.scoresPath, persons ? "/nonexistent/scores" : "") << "frame " << frame;
    EXPECT_EQ(extras.showHints, persons) << "frame " << frame;
    if (frame == 1) tints.push_back(tint());
    if (phase == FirstDemo && frame == 30) {
      // The first demo game is lost at once.
      game().lives = 0;
      phase = GameOver;
      gameOverFrame = frame;
    } else if (phase == GameOver && g.lives == 3) {
      phase = SecondDemo;
      phaseStart = secondDemoFrame = frame;
      tints.push_back(tint());
    } else if (phase == SecondDemo && !persons && frame == phaseStart + 20) {
      scripted->pressKey(kKeyG);  // any key but Escape takes over
    } else if (phase == SecondDemo && persons) {
      phase = PersonsGame;
      phaseStart = frame;
      tints.push_back(tint());
    } else if (phase == PersonsGame && frame == phaseStart + 49) {
      scripted->pressKey(kKeyEscape);
    }
    EXPECT_EQ(persons, phase == PersonsGame) << "frame " << frame;
  };
  const int code = runDemo(options, extras, [&] {
    ++playerFrames;
    return true;
  });
  EXPECT_EQ(code, 0);
  ASSERT_EQ(phase, PersonsGame);
  EXPECT_EQ(playerFrames, 51);
  // The game-over screen stood about three seconds (17 ms frames) before the next demo.
  EXPECT_GT(secondDemoFrame - gameOverFrame, 3000 / 17);
  EXPECT_LT(secondDemoFrame - gameOverFrame, 3000 / 17 + 10);
  // Each game on a seed of its own.
  ASSERT_EQ(tints.size(), 3u);
  EXPECT_NE(tints[0], tints[1]);
  EXPECT_NE(tints[1], tints[2]);
}

}  // namespace
}  // namespace bf::test
