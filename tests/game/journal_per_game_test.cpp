// One game, one journal: a person's run of several games, with F11, M, a
// watch from the table and play again between them, keeps for each game a
// journal of that game alone, and --verify proves each one with that game's
// own figures, as it does journals kept before games had journals of their own.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/demo_run.h"
#include "app/journal_session.h"
#include "app/verify.h"
#include "app/watch_session.h"
#include "binary_process.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "player/high_scores.h"
#include "player/kept_games.h"
#include "state/game_state.h"

namespace bf::test {
namespace {

namespace fs = std::filesystem;

class JournalPerGameTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    folder = fs::temp_directory_path() / ("brickfall-per-game-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    headless.clock->setMsPerShownFrame(13);
  }
  void TearDown() override {
    fs::remove_all(folder);
    HeadlessGameTest::TearDown();
  }

  // --verify's line and exit code for a journal, on services as fresh as a
  // new process has them (a screen that cannot switch, no table).
  std::string verify(const std::string& path, int& code) {
    resetGame();
    installHeadlessServices(13).display->setLimit(0);
    testing::internal::CaptureStdout();
    code = verifyJournal(path);
    return testing::internal::GetCapturedStdout();
  }

  // Plays three games the way a person's run does in the binary: each game
  // played again starts afresh with a journal of its own. The first game
  // switches the screen twice (F11) and the music off (M); the first two lose
  // their balls, enter the table and watch their own row from it, then play
  // again; the third is stopped in play.
  void playThreeGames() {
    const std::string scores = (folder / "scores").string();
    const WatchSource source{headless.input, headless.clock, false, true};
    // The whole run in a file, as --record keeps it, under the person's own journals.
    GameRecording run;
    std::string error;
    ASSERT_TRUE(run.start(runJournal(), 5, JournalPlayerKind::Person, error)) << error;
    GameRecording recording;
    recording.startInMemory(5, JournalPlayerKind::Person);
    headless.input->answerFreshSeeds({5, 5});
    headless.display->screenSwitches = true;
    extras.screenSwitches = true;
    extras.scoresPath = scores;
    extras.defaultName = "ann";
    extras.gameJournal = [&] { return recording.snapshot(); };
    extras.onNewGame = [&] { return recording.frames(); };
    extras.watchEntry = [&](const ScoreEntry& entry, const std::string& table) -> std::string {
      std::string error;
      WatchRequest request{keptGamePath(table, entry.game), watchLabel(entry), entry.gameStart, ""};
      watches.push_back(watchGame(request, source, extras, error));
      return error;
    };
    const std::shared_ptr<Audio> programAudio = services().audio;
    RunOptions options;
    options.seed = 5;
    options.maxFrames = 9000;
    options.beforeFreshGame = [&] {
      numberHandlesAfresh(programAudio);
      recording.begin(std::nullopt);
    };
    int frame = 0, gameStart = 0, gameOver = -1;
    options.afterFrame = [&]() {
      run.frameEnd();
      recording.frameEnd();
      ++frame;
      const GameState& g = game();
      const int inGame = frame - gameStart;
      headless.input->setPointer(600, 240);
      if (games == 1 && (inGame == 20 || inGame == 40)) headless.input->pressKey(kKeyF11);
      if (games == 1 && inGame == 60) headless.input->pressKey(kKeyM);
      if (inGame % 90 == 30 && g.lives > 0) headless.input->click(kMouseLeft);
      if (games == 3 && inGame == 400) return false;
      if (g.lives == 0 && gameOver < 0 && inGame > 2) gameOver = frame;
      if (gameOver < 0) return true;
      if (frame == gameOver + 2) {
        headless.input->type(games == 1 ? "one" : "two");
        headless.input->pressKey(kKeyEnter);
      }
      if (frame == gameOver + 5) headless.input->pressKey(kKeyW);  // watches the new row
      if (frame == gameOver + 90) {
        headless.input->setPointer(10, 10);  // off the table: the click plays again
        headless.input->click(kMouseLeft);
        gameOver = -1;
        gameStart = frame;
        games += 1;
      }
      return true;
    };
    ASSERT_EQ(runGame(options), 0);
    ASSERT_TRUE(run.finish(error)) << error;
    installPlayerHooks(nullptr);
    const ScoreFileResult read = readScores(scores);
    for (const ScoreEntry& e : read.table.entries()) rows.push_back(e);
    for (const ScoreEntry& e : rows) journals.push_back(keptGamePath(scores, e.game));
  }

  std::string runJournal() const { return (folder / "run.rec").string(); }

  fs::path folder;
  int games = 1;
  std::vector<WatchEnd> watches;
  std::vector<ScoreEntry> rows;
  std::vector<std::string> journals;
};

TEST_F(JournalPerGameTest, EachKeptGameVerifiesAloneWithItsOwnFigures) {
  playThreeGames();
  ASSERT_EQ(games, 3);
  ASSERT_EQ(rows.size(), 2u);
  ASSERT_EQ(watches.size(), 2u);
  for (WatchEnd end : watches) EXPECT_EQ(end, WatchEnd::Finished);

  // A journal without check lines: the first game's, with them taken out.
  // The name offered ("ann") with what was typed after it.
  const size_t one = rows[0].name == "annone" ? 0 : 1;
  ASSERT_EQ(rows[one].name, "annone");
  const ScoreEntry& first = rows[one];
  const ScoreEntry& second = rows[1 - one];
  const std::string firstJournal = journals[one];
  const std::string secondJournal = journals[1 - one];
  const std::string unchecked = (folder / "unchecked.rec").string();
  {
    std::ifstream in(firstJournal);
    std::ofstream out(unchecked);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("check ", 0) != 0) out << line << '\n';
  }

  struct Case {
    const char* what;
    std::string path;
    int score;
    int level;
    const char* outcome;
  };
  const Case cases[] = {
      {"the first game, with F11 twice and M", firstJournal, first.score, first.level,
       "played by a person, every state hash matched ("},
      {"a later game, after a watch and play again", secondJournal, second.score, second.level,
       "played by a person, every state hash matched ("},
      {"a journal without check lines", unchecked, first.score, first.level,
       "the journal has no check lines, so the variables were never compared one by one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int code = -1;
    const std::string line = verify(c.path, code);
    EXPECT_EQ(code, 0) << line;
    EXPECT_NE(line.find(": seed 5, "), std::string::npos) << line;
    EXPECT_NE(line.find(", score " + std::to_string(c.score) + ", level " + std::to_string(c.level) +
                        ", lives lost 3, "),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(c.outcome), std::string::npos) << line;
    EXPECT_EQ(line.find("games in the journal"), std::string::npos) << line;
  }

  // The --record file of the whole run replays its three games, each started
  // afresh as it was played, and gives the last one's figures.
  {
    int code = -1;
    const std::string line = verify(runJournal(), code);
    EXPECT_EQ(code, 0) << line;
    EXPECT_NE(line.find("the last of 3 games in the journal (from frame "), std::string::npos) << line;
    EXPECT_NE(line.find("every state hash matched ("), std::string::npos) << line;
  }

  // Each journal starts with its game: the later one asks for its seed first.
  std::ifstream in(secondJournal);
  std::string head;
  std::getline(in, head);
  EXPECT_EQ(head, "brickfall-journal " + std::to_string(kJournalVersion));
  std::getline(in, head);
  EXPECT_EQ(head, "seed clock");
  std::getline(in, head);
  EXPECT_EQ(head, "player person");
}

// A game taken over from the demo is journaled from its own start: the demo's
// games before it (the built-in player's) are not in its journal, and it
// verifies alone as a person's game.
TEST_F(JournalPerGameTest, AGameTakenOverFromTheDemoVerifiesAlone) {
  const std::string scores = (folder / "scores").string();
  GameRecording recording;
  recording.startInMemory(4, JournalPlayerKind::Person, false);
  headless.input->answerFreshSeeds({5});
  extras.scoresPath = scores;
  extras.defaultName = "dee";
  extras.gameJournal = [&] { return recording.snapshot(); };
  const std::shared_ptr<Audio> programAudio = services().audio;
  // As the program does: the person's game starts its journal (the demo hands
  // the table back to the person just before it starts).
  extras.onNewGame = [&] {
    if (!recording.keeping() && !extras.scoresPath.empty()) {
      numberHandlesAfresh(programAudio);
      recording.begin(std::nullopt);
    }
    return recording.frames();
  };
  RunOptions options;
  options.seed = 4;
  options.maxFrames = 6000;
  int frame = 0, personsFrames = 0, gameOver = -1;
  options.frameEnd = [&] {
    ++frame;
    if (frame == 40) headless.input->pressKey(kKeyG);  // any key but Escape takes over
  };
  const int code = runDemo(options, extras, [&] {
    recording.frameEnd();
    ++personsFrames;
    const GameState& g = game();
    headless.input->setPointer(600, 240);
    if (personsFrames % 90 == 30 && g.lives > 0) headless.input->click(kMouseLeft);
    if (g.lives == 0 && gameOver < 0 && personsFrames > 2) gameOver = personsFrames;
    if (gameOver > 0 && personsFrames == gameOver + 2) headless.input->pressKey(kKeyEnter);
    return gameOver < 0 || personsFrames < gameOver + 5;
  });
  ASSERT_EQ(code, 0);
  installPlayerHooks(nullptr);
  const ScoreFileResult read = readScores(scores);
  ASSERT_EQ(read.table.entries().size(), 1u);
  const ScoreEntry& row = read.table.entries()[0];
  EXPECT_EQ(row.seed, 5);
  int status = -1;
  const std::string line = verify(keptGamePath(scores, row.game), status);
  EXPECT_EQ(status, 0) << line;
  EXPECT_NE(line.find(": seed 5, "), std::string::npos) << line;
  EXPECT_NE(line.find(", score " + std::to_string(row.score) + ", level " + std::to_string(row.level) +
                      ", lives lost 3, played by a person, every state hash matched ("),
            std::string::npos)
      << line;
}

// A journal of a whole run kept before games had journals of their own (the
// second game's row pointed into it) still verifies, with the last game's
// own figures; an empty journal is never reported as verified.
TEST_F(JournalPerGameTest, OlderJournalsOfAWholeRunStillVerifyAndAnEmptyOneDoesNot) {
  const std::string old = std::string(BRICKFALL_SOURCE_DIR) + "/tests/journals/whole-run-version-3.rec";
  int code = -1;
  std::string line = verify(old, code);
  EXPECT_EQ(code, 0) << line;
  EXPECT_NE(line.find("lives lost 3, player not recorded, the last of 2 games in the journal (from frame "),
            std::string::npos)
      << line;
  EXPECT_NE(line.find("every state hash matched"), std::string::npos) << line;

  const std::string empty = (folder / "empty.rec").string();
  std::ofstream(empty) << "brickfall-journal 4\nseed 3\nplayer person\nvariables\nend 0\n";
  line = verify(empty, code);
  EXPECT_EQ(code, 1) << line;
  EXPECT_NE(line.find("NOT VERIFIED: the journal has no frames"), std::string::npos) << line;
}

// A game recorded with M and two working F11 presses, replayed in a window:
// the replay goes as recorded (the viewer's screen does not switch) and
// writes nothing of the viewer's, neither "music off" nor "screen full".
TEST_F(JournalPerGameTest, AReplayInAWindowLeavesTheViewersSettingsAlone) {
  const std::string journal = (folder / "keys.rec").string();
  // The game's own pictures and sounds, which the binary loads too.
  fs::current_path(BRICKFALL_DATA_DIR);
  {
    GameRecording recording;
    std::string error;
    ASSERT_TRUE(recording.start(journal, 5, JournalPlayerKind::Person, error)) << error;
    headless.display->screenSwitches = true;
    extras.screenSwitches = true;
    RunOptions options;
    options.seed = 5;
    options.maxFrames = 120;
    int frame = 0;
    options.afterFrame = [&]() {
      recording.frameEnd();
      ++frame;
      if (frame == 20) headless.input->pressKey(kKeyM);
      if (frame == 40 || frame == 60) headless.input->pressKey(kKeyF11);
      return true;
    };
    ASSERT_EQ(runGame(options), 0);
    ASSERT_TRUE(recording.finish(error)) << error;
  }
  const fs::path home = folder / "viewer";
  fs::create_directories(home);
  const std::string log = (folder / "replay.log").string();
  const pid_t replay = startBinary({"--windowed", "--data", BRICKFALL_DATA_DIR, "--replay", journal},
                                   {{"HOME", home.string()}, {"XDG_CONFIG_HOME", ""}, {"XDG_DATA_HOME", ""}},
                                   log);
  ASSERT_GE(replay, 0);
  int status = 0;
  ASSERT_TRUE(endsWithin(replay, std::chrono::seconds(30), status));
  std::ifstream said(log);
  const std::string output((std::istreambuf_iterator<char>(said)), {});
  ASSERT_TRUE(WIFEXITED(status)) << output;
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  EXPECT_FALSE(fs::exists(home / ".config")) << "the replay wrote the viewer's settings";
  EXPECT_FALSE(fs::exists(home / ".local")) << "the replay wrote the viewer's files";
}

}  // namespace
}  // namespace bf::test
