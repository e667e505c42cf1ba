// A game played at a slower pace (the assist): the table a person's game
// enters, and an assisted game played as the program plays it (its clock
// slowed under the journal's recorder) entering the assisted games' table
// alone, its kept journal saying its assist, verifying, and watched at the
// pace it was played with "Assist 80 %" on its HUD.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/journal_session.h"
#include "app/verify.h"
#include "app/watch_session.h"
#include "game/run.h"
#include "game_fixture.h"
#include "platform/assist_clock.h"
#include "platform/platform.h"
#include "player/high_scores.h"
#include "player/kept_games.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

class AssistTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    folder = fs::temp_directory_path() / ("brickfall-assist-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const char* before = std::getenv("XDG_DATA_HOME");
    hadDataHome = before != nullptr;
    if (before) dataHome = before;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    headless.clock->setMsPerShownFrame(13);
  }
  void TearDown() override {
    setGameAssist(kNoAssist);
    if (hadDataHome)
      setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
    else
      unsetenv("XDG_DATA_HOME");
    fs::remove_all(folder);
    HeadlessGameTest::TearDown();
  }
  fs::path folder;
  bool hadDataHome = false;
  std::string dataHome;
};

TEST_F(AssistTest, AnAssistedGameEntersOnlyTheAssistedTableAndOnlyTodaysDailyGameEntersAny) {
  const std::string today = "2026-12-18";
  struct Case {
    const char* daily;
    int assist;
    std::string table;
  };
  const Case cases[] = {
      {"", 100, (folder / "brickfall/scores").string()},
      {"", 80, (folder / "brickfall/assisted/scores").string()},
      {"", 60, (folder / "brickfall/assisted/scores").string()},
      {"2026-12-18", 100, (folder / "brickfall/daily/2026-12-18/scores").string()},
      {"2026-12-18", 90, (folder / "brickfall/assisted/scores").string()},
      {"2026-12-17", 100, ""},
      {"2026-12-17", 70, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("daily '") + c.daily + "', assist " + std::to_string(c.assist));
    EXPECT_EQ(tableForGame(c.daily, today, c.assist), c.table);
  }
  EXPECT_EQ(assistedScoresPath(), (folder / "brickfall/assisted/scores").string());
}

// A person's game at 80 %, as the program plays it: the assist clock under
// the recorder. Its score enters the assisted table and no other; its kept
// journal (version 5, "assist 80") verifies with "assist 80 %" and, watched,
// shows "Assist 80 %" and takes 1/0.8 of its recorded time on the viewer's clock.
TEST_F(AssistTest, APersonsAssistedGameIsKeptOnlyInTheAssistedTableAndWatchedAtItsPace) {
  const WatchSource viewer{headless.input, headless.clock, false, true};
  installAssistClock();
  setGameAssist(80);
  const std::shared_ptr<Clock> assisted = services().clock;
  GameRecording recording;
  recording.startInMemory(5, JournalPlayerKind::Person);
  extras.scoresPath = tableForGame("", utcDate(), gameAssist());
  extras.assist = gameAssist();
  extras.defaultName = "ann";
  extras.gameJournal = [&] { return recording.snapshot(); };
  extras.onNewGame = [&] { return recording.frames(); };
  RunOptions options;
  options.seed = 5;
  options.maxFrames = 6000;
  int frame = 0, gameOver = -1;
  bool labelInPlay = false;
  const int startMs = assisted->milliseconds();
  const int startRealMs = headless.clock->milliseconds();
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    const GameState& g = game();
    if (frame == 5) {
      for (const DrawCall& call : headless.display->lastFrame())
        labelInPlay = labelInPlay || (call.kind == DrawCall::Kind::Text && call.text == "Assist 80 %");
    }
    headless.input->setPointer(600, 240);
    if (frame % 90 == 30 && g.lives > 0) headless.input->click(kMouseLeft);
    if (g.lives == 0 && gameOver < 0) gameOver = frame;
    if (gameOver > 0 && frame == gameOver + 2) headless.input->pressKey(kKeyEnter);
    return gameOver < 0 || frame < gameOver + 10;
  };
  ASSERT_EQ(runGame(options), 0);
  ASSERT_GT(gameOver, 0);
  EXPECT_TRUE(labelInPlay);
  const int recordedMs = assisted->milliseconds() - startMs;
  EXPECT_NEAR(double(recordedMs) / (headless.clock->milliseconds() - startRealMs), 0.8, 0.01);
  const ScoreFileResult read = readScores(assistedScoresPath());
  ASSERT_EQ(read.table.entries().size(), 1u) << read.warning;
  const ScoreEntry row = read.table.entries()[0];
  EXPECT_TRUE(row.watchable);
  EXPECT_GT(row.score, 0);
  EXPECT_FALSE(fs::exists(defaultScoresPath()));
  EXPECT_FALSE(fs::exists(folder / "brickfall/daily"));

  const std::string journal = keptGamePath(assistedScoresPath(), row.game);
  std::ifstream in(journal);
  std::string head[4];
  for (std::string& line : head) std::getline(in, line);
  EXPECT_EQ(head[0], "brickfall-journal 6");
  EXPECT_EQ(head[3], "assist 80");

  // Watched from the table (the game in play set aside), at 1x.
  headless.display->clear();
  headless.display->setLimit(2000000);
  const int before = headless.clock->milliseconds();
  std::string error;
  const WatchEnd end = watchGame(WatchRequest{journal, watchLabel(row), row.gameStart, ""}, viewer, extras, error);
  ASSERT_EQ(end, WatchEnd::Finished) << error;
  const double took = headless.clock->milliseconds() - before;
  EXPECT_NEAR(took / recordedMs, 1.25, 0.1) << took << " ms for " << recordedMs << " recorded";
  bool labelWatched = false;
  for (const DrawCall& call : headless.display->calls())
    labelWatched = labelWatched || (call.kind == DrawCall::Kind::Text && call.text == "Assist 80 %");
  EXPECT_TRUE(labelWatched);

  // --verify names the assist, on services as fresh as a new process has them.
  installPlayerHooks(nullptr);
  resetGame();
  installHeadlessServices(13).display->setLimit(0);
  testing::internal::CaptureStdout();
  const int code = verifyJournal(journal);
  const std::string line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 0) << line;
  EXPECT_NE(line.find(", score " + std::to_string(row.score) + ", "), std::string::npos) << line;
  EXPECT_NE(line.find("played by a person, assist 80 %, every state hash matched"), std::string::npos) << line;
}

}  // namespace
}  // namespace bf::test
