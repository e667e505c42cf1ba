// Whole runs through runGame: leaving with Escape, the frame limit and the
// state dump, start-up failures, and the brick looks of many levels.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/state_dump.h"
#include "game/frame_loop.h"
#include "game/run.h"
#include "game/start_up.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "platform/services.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

// The tests need nothing beyond the headless services of the base fixture. Most go through runGame
// and judge it by its exit code, the display's flip count, captured stderr and the game state,
// which stays readable after the run.
class RunGameTest : public HeadlessGameTest {};

// The key is pressed before the run starts, so the first frame sees it. One flip shows that this
// frame is still finished and shown before the run ends.
TEST_F(RunGameTest, EscapeEndsTheRunAfterThatFrameWithTheMusicStopped) {
  headless.input->pressKey(kKeyEscape);
  RunOptions options;
  options.seed = 3;
  EXPECT_EQ(runGame(options), 0);
  EXPECT_EQ(headless.display->flips(), 1);
  const SilentAudio::SongState* song = headless.audio->song(game().song);
  // An assert, because the next line dereferences the pointer.
  ASSERT_NE(song, nullptr);
  EXPECT_TRUE(song->freed);
  EXPECT_EQ(game().level, 1);
}

TEST_F(RunGameTest, ClosingTheWindowEndsTheRunLikeEscape) {
  headless.input->requestQuit();
  RunOptions options;
  options.seed = 3;
  EXPECT_EQ(runGame(options), 0);
  EXPECT_EQ(headless.display->flips(), 1);
}

TEST_F(RunGameTest, FrameLimitStopsTheRunAndTheDumpShowsThatMoment) {
  // The process id in the name keeps test processes running at the same time from sharing a dump
  // file.
  const std::string path = (fs::temp_directory_path() / ("brickfall-game-test-dump-" + std::to_string(getpid()) + ".json")).string();
  RunOptions options;
  options.seed = 7;
  // With a limit of 0 the level is set up but no frame is shown, so the dump holds the starting
  // state: the ball still serving at 320,462.
  options.maxFrames = 0;
  dumpStateWhenRunEnds(options, path);
  ASSERT_EQ(runGame(options), 0);
  EXPECT_EQ(headless.display->flips(), 0);

  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  const std::string json = text.str();
  const GameState& g = game();
  // Values fixed at the start are written out; the others are read from the live state, so the
  // check does not depend on what seed 7 yields.
  const std::vector<std::string> expectations = {
       std::string("{\"frames\":0,"), "\"level\":1,", "\"lives\":3,", "\"force\":9,",
        "\"musicChoice\":" + std::to_string(g.musicChoice) + ",",
        "\"brickNumber4\":" + std::to_string(g.brickNumber4) + ",",
        "\"bgBlue\":" + std::to_string(g.bgBlue) + ",",
        std::string("\"balls\":[{\"x\":320,\"y\":462,\"angle\":45,\"serving\":1,\"launched\":0,"),
        std::string("\"capsules\":[],"), std::string("\"warpStopwatch\":0}")};
  for (const std::string& expected : expectations)
    EXPECT_NE(json.find(expected), std::string::npos) << expected;

  // The grids come as columns: brickGrid[x] is column x, 21 cells.
  std::string column = "\"brickGrid\":[[";
  // Cells 0 to 19 are followed by a comma and cell 20 by the closing bracket, so a column of
  // another length does not match.
  for (int y = 0; y < 21; ++y) column += std::to_string(g.brickGrid[0][y]) + (y < 20 ? "," : "]");
  EXPECT_NE(json.find(column), std::string::npos);
  fs::remove(path);
}

TEST_F(RunGameTest, FrameLimitCountsFramesAcrossTheRun) {
  RunOptions options;
  options.seed = 11;
  options.maxFrames = 5;
  ASSERT_EQ(runGame(options), 0);
  EXPECT_EQ(headless.display->flips(), 5);
}

// A display that cannot be opened.
class NoDisplay : public RecordingDisplay {
 public:
  bool open(int, int) override { return false; }
};

TEST_F(RunGameTest, NoDisplayStopsTheStartUpWithExitCode1) {
  // A copy of the headless services in which only the display is replaced.
  Services services = headless.services();
  services.display = std::make_shared<NoDisplay>();
  installServices(services);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runGame(RunOptions{}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "brickfall: no display could be opened\n");
}

TEST_F(RunGameTest, MissingPictureStopsTheStartUpAndNamesTheFile) {
  // Pictures are loaded by relative path, so changing the working directory is enough to hide one.
  fs::current_path(pictureFolderWithout("gfx/special/ball.png"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runGame(RunOptions{}), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "brickfall: cannot load picture gfx/special/ball.png\n");
}

TEST_F(RunGameTest, MissingBrickLookStopsTheLevelStartAndNamesTheFile) {
  fs::current_path(pictureFolderWithout("gfx/bricks/5.png"));
  int failedSeed = 0;
  // Which looks a level gets depends on the seed, so seeds are tried until one needs the missing
  // picture. The frame limit of 0 keeps each try to a level start.
  for (int seed = 1; seed <= 40 && failedSeed == 0; ++seed) {
    RunOptions options;
    options.seed = seed;
    options.maxFrames = 0;
    ::testing::internal::CaptureStderr();
    const int code = runGame(options);
    // Fetched before the continue below, since GoogleTest allows only one stderr capture at a
    // time.
    const std::string message = ::testing::internal::GetCapturedStderr();
    if (code == 0) continue;
    failedSeed = seed;
    EXPECT_EQ(code, 1);
    EXPECT_EQ(message, "brickfall: cannot load picture gfx/bricks/5.png\n");
  }
  EXPECT_NE(failedSeed, 0) << "no level picked brick look 5";
}

TEST_F(RunGameTest, EveryLevelPicksFourDifferentBrickLooks) {
  startFirstLevel(5);
  GameState& g = game();
  for (int level = 1; level <= 300; ++level) {
    ASSERT_EQ(g.level, level);
    // A set drops duplicates: looks 3, 7, 7, 1 would leave a size of 3. It is also sorted, so its
    // first and last elements are enough to check the range 1 to 9.
    const std::set<int> looks = {g.brickNumber1, g.brickNumber2, g.brickNumber3, g.brickNumber4};
    ASSERT_EQ(looks.size(), 4u) << "level " << level;
    ASSERT_GE(*looks.begin(), 1);
    ASSERT_LE(*looks.rbegin(), 9);
    ASSERT_GE(g.musicChoice, 1);
    ASSERT_LE(g.musicChoice, 3);
    for (int tint : {g.bgRed, g.bgGreen, g.bgBlue}) ASSERT_TRUE(tint >= 0 && tint <= 150);
    // These two calls move the game to the next level, which the level check at the top of the
    // next pass confirms.
    resetLevel();
    ASSERT_TRUE(beginLevel());
    ASSERT_EQ(g.ballCount, 1);
  }
}

}  // namespace
}  // namespace bf::test
