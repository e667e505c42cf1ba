// Recording a headless game and replaying it: the replay ends in the same
// state, a changed answer is caught at its frame with the variables it changed,
// and the state hash reads every field the state dump shows.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "app/journal_session.h"
#include "app/state_dump.h"
#include "app/state_hash.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "entities/trail.h"
#include "game/run.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

class ReplayTest : public HeadlessGameTest {
 protected:
  const std::string path = (fs::temp_directory_path() / ("brickfall-replay-test-" + std::to_string(getpid()) + ".rec")).string();
  void TearDown() override {
    fs::remove(path);
    HeadlessGameTest::TearDown();
  }

  // A scripted game of `frames` frames: the pointer sweeps, a click, the Pause
  // key twice and the right button held a while. Returns the final state dump.
  std::string recordGame(int frames) {
    headless.clock->setMsPerShownFrame(13);
    GameRecording recording;
    std::string error;
    EXPECT_TRUE(recording.start(path, 11, JournalPlayerKind::Person, error)) << error;
    int frame = 0;
    RunOptions options;
    options.seed = 11;
    options.maxFrames = frames;
    options.afterFrame = [&]() {
      recording.frameEnd();
      ++frame;
      headless.input->setPointer(100 + (frame * 7) % 440, 240);
      if (frame == 20) headless.input->click(kMouseLeft);
      if (frame == 40 || frame == 70) headless.input->pressKey(kKeyPause);
      headless.input->setButton(kMouseRight, frame > 90 && frame < 120);
      return true;
    };
    EXPECT_EQ(runGame(options), 0);
    EXPECT_TRUE(recording.finish(error)) << error;
    return stateDumpJson(frames);
  }

  // Replays the journal on fresh services; the final state dump, and the replay's verdict.
  std::string replayGame(const std::string& journal, bool& matched, std::string& report) {
    resetGame();
    installHeadlessServices(0);
    GameReplay replay;
    std::string error;
    EXPECT_TRUE(replay.load(journal, error)) << error;
    replay.install(false);
    RunOptions options;
    options.seed = replay.seed();
    options.maxFrames = replay.recordedFrames();
    options.afterFrame = [&]() { return replay.frameEnd(); };
    EXPECT_EQ(runGame(options), 0);
    matched = replay.finish();
    report = replay.report();
    return stateDumpJson(replay.frames());
  }

  static std::string readText(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Without a seed a game in a window takes one that differs at every launch;
// the journal keeps it, so its replay, which has no window to ask, plays the
// same game. (A play again's seed: PlayerExtrasTest's replayed game.)
TEST_F(ReplayTest, AFreshSeedIsJournaledSoTheReplayPlaysTheSameGame) {
  headless.clock->setMsPerShownFrame(13);
  headless.input->answerFreshSeeds({123456789});
  GameRecording recording;
  std::string error;
  ASSERT_TRUE(recording.start(path, std::nullopt, JournalPlayerKind::Person, error)) << error;
  int frame = 0;
  RunOptions options;
  options.maxFrames = 90;
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    if (frame == 20) headless.input->click(kMouseLeft);
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  ASSERT_TRUE(recording.finish(error)) << error;
  EXPECT_EQ(game().seed, 123456789);
  const std::string recorded = stateDumpJson(90);

  bool matched = false;
  std::string report;
  EXPECT_EQ(replayGame(path, matched, report), recorded);
  EXPECT_TRUE(matched) << report;
  EXPECT_EQ(game().seed, 123456789);
}

TEST_F(ReplayTest, AReplayEndsInTheRecordedState) {
  const std::string recorded = recordGame(150);
  bool matched = false;
  std::string report;
  EXPECT_EQ(replayGame(path, matched, report), recorded);
  EXPECT_TRUE(matched) << report;
  EXPECT_NE(recorded.find("\"paused\":0"), std::string::npos);
}

TEST_F(ReplayTest, AChangedAnswerIsCaughtAtItsFrameWithTheVariablesItMoved) {
  recordGame(150);
  // From frame 90 on, the first frame whose line says the right button is up:
  // make it read as held, which bends the flying ball.
  std::istringstream lines(readText(path));
  std::string text, line;
  int lineNumber = 0, frame = 0, changedFrame = 0, changedLine = 0;
  while (std::getline(lines, line)) {
    ++lineNumber;
    bool frameLine = true;
    for (const char* head : {"brickfall-journal", "seed", "player", "variables", "check", "end"})
      frameLine = frameLine && line.rfind(head, 0) != 0;
    if (frameLine) ++frame;
    if (frameLine && frame >= 90 && changedFrame == 0 && line.find("d2=0") != std::string::npos) {
      line = std::regex_replace(line, std::regex("d2=0"), "d2=1");
      changedFrame = frame;
      changedLine = lineNumber;
    }
    text += line + '\n';
  }
  ASSERT_NE(changedFrame, 0);
  const std::string changed = path + ".changed";
  std::ofstream(changed) << text;

  bool matched = true;
  std::string report;
  replayGame(changed, matched, report);
  fs::remove(changed);
  EXPECT_FALSE(matched);
  EXPECT_NE(report.find("at frame " + std::to_string(changedFrame) + " (line " +
                        std::to_string(changedLine) + ")"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find(" these differ: "), std::string::npos) << report;
  EXPECT_NE(report.find("balls"), std::string::npos) << report;
  EXPECT_EQ(report.find("score"), std::string::npos) << report;
}

// The key names of the dump: "score" for variables, "balls.x" for entity fields.
std::set<std::string> dumpNames(const std::string& json) {
  std::set<std::string> names;
  int depth = 0;
  std::string lastTop;
  for (size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '{' || c == '[') ++depth;
    if (c == '}' || c == ']') --depth;
    if (c != '"') continue;
    const size_t close = json.find('"', i + 1);
    const std::string key = json.substr(i + 1, close - i - 1);
    i = close;
    if (depth == 1) {
      lastTop = key;
      if (key != "frames") names.insert(key);
    } else if (depth == 3) {
      names.insert(lastTop + "." + key);
    }
  }
  return names;
}

TEST_F(ReplayTest, TheStateHashReadsEveryFieldOfTheStateDump) {
  startFirstLevel();
  Capsule::create(100, 100, 3);
  Particle::create(100, 100, 2, 0);
  Trail::create(100, 100, 255, 255, 255);
  const std::vector<std::string> hashed = stateHashFieldNames();
  EXPECT_EQ(std::set<std::string>(hashed.begin(), hashed.end()), dumpNames(stateDumpJson(0)));

  // And it sees a change in each kind of place.
  const uint32_t before = stateHash();
  GameState& g = game();
  auto changes = [&](auto edit, auto undo) {
    edit();
    const bool changed = stateHash() != before;
    undo();
    return changed;
  };
  EXPECT_TRUE(changes([&] { g.score += 1; }, [&] { g.score -= 1; }));
  EXPECT_TRUE(changes([&] { g.brickGrid[20][20] = 9; }, [&] { g.brickGrid[20][20] = 0; }));
  EXPECT_TRUE(changes([&] { g.sceneAlpha = -g.sceneAlpha; }, [&] { g.sceneAlpha = -g.sceneAlpha; }));
  EXPECT_TRUE(changes([&] { g.warpStopwatch.running ^= 1; }, [&] { g.warpStopwatch.running ^= 1; }));
  EXPECT_TRUE(changes([&] { g.trailList.clear(); }, [] {}));
}

}  // namespace
}  // namespace bf::test
