// The brickfall binary on the generated data: a seeded headless run dumps the
// same state every time, and the dump describes the first level.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <thread>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "binary_process.h"
#include "game_fixture.h"
#include "player/kept_games.h"

namespace {

namespace fs = std::filesystem;

using bf::test::cpuTicks;
using bf::test::endsWithin;
using bf::test::startBinary;

// SIGTERM, SIGINT and SIGHUP end a running game like a closed window: at the
// next frame, through the normal exit path (the state dump and the journal are
// written), code 0; the journal of a game a signal ended replays exactly.
TEST(BinaryRun, StopSignalsEndTheGameCleanlyAndItsRecordingReplays) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path dump = fs::temp_directory_path() / ("brickfall-signal-test-" + std::to_string(getpid()) + ".json");
    const fs::path journal = fs::path(dump).replace_extension(".rec");
    fs::remove(dump);
    fs::remove(journal);
    const std::string data = BRICKFALL_DATA_DIR, out = dump.string(), record = journal.string();
    const pid_t game = startBinary({"--headless", "--autoplay", "--seed", "5", "--frames", "2000000000",
                                    "--data", data, "--dump-state", out, "--record", record});
    ASSERT_GE(game, 0);
    // The signal must find the game playing, past its start-up: wait until it
    // has had half a second of processor time (a loaded machine starts slowly).
    const auto waitStart = std::chrono::steady_clock::now();
    while (cpuTicks(game) < 50 && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(20))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    kill(game, signal);
    const auto sent = std::chrono::steady_clock::now();
    int status = 0;
    if (!endsWithin(game, std::chrono::seconds(5), status)) {
      ADD_FAILURE() << "still running 5 s after the signal";
      continue;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(1));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream file(dump);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str().rfind("{\"frames\":", 0), 0u) << text.str().substr(0, 80);
    EXPECT_EQ(text.str().find("{\"frames\":0,"), std::string::npos);
    fs::remove(dump);
    const std::string replay = "'" + std::string(BRICKFALL_BINARY) + "' --headless --data '" + data +
                               "' --replay '" + record + "' --dump-state '" + out + "' 2>&1";
    const int replayed = std::system(replay.c_str());
    EXPECT_TRUE(WIFEXITED(replayed) && WEXITSTATUS(replayed) == 0) << "the replay went another way";
    fs::remove(dump);
    fs::remove(journal);
  }
}

// A replay watched in a window (here the offscreen one) plays at the pace it
// was recorded at, so a viewer stops it long before its end: a stop signal
// ends it like a closed window, with code 0 and no "differs" report or state
// dump beside the journal (it was once reported as a divergence).
TEST(BinaryRun, AWatchedReplayStoppedBySignalEndsCleanly) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-replay-stop-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path journal = dir / "game.rec";
  fs::copy_file(fs::path(BRICKFALL_SOURCE_DIR) / "tests/replays/autoplay-23.rec", journal,
                fs::copy_options::overwrite_existing);
  const std::string data = BRICKFALL_DATA_DIR, replay = journal.string();
  const pid_t game = startBinary({"--data", data, "--replay", replay});
  ASSERT_GE(game, 0);
  // The journal holds 100 s of play; two seconds in, the replay is well under way.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(game, SIGTERM);
  int status = 0;
  ASSERT_TRUE(endsWithin(game, std::chrono::seconds(10), status)) << "still running 10 s after the signal";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path(), journal) << "left beside the journal: " << entry.path();
  fs::remove_all(dir);
}

TEST(BinaryRun, SeededRunsRepeatThemselvesExactly) {
  const std::string first = bf::test::binaryDumpOf("--seed 7 --frames 20");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(bf::test::binaryDumpOf("--seed 7 --frames 20"), first);
  EXPECT_NE(first.find("{\"frames\":20,"), std::string::npos);
  EXPECT_NE(first.find("\"level\":1,"), std::string::npos);
  EXPECT_NE(first.find("\"paused\":0,"), std::string::npos);

  const std::string other = bf::test::binaryDumpOf("--seed 8 --frames 20");
  ASSERT_FALSE(other.empty());
  EXPECT_NE(other.substr(other.find("\"brickGrid\"")), first.substr(first.find("\"brickGrid\"")));
}

}  // namespace

namespace {

struct Outcome {
  int code = -1;
  std::string output;
};

Outcome runBrickfall(const std::string& args, const std::string& startIn = "") {
  const fs::path log = fs::temp_directory_path() / ("brickfall-binary-run-test-" + std::to_string(getpid()) + ".log");
  const std::string command = (startIn.empty() ? "" : "cd '" + startIn + "' && ") + "'" + BRICKFALL_BINARY +
                              "' --headless --data '" +
                              BRICKFALL_DATA_DIR + "' " + args + " > '" + log.string() + "' 2>&1";
  const int status = std::system(command.c_str());
  Outcome outcome;
  outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream file(log);
  std::stringstream text;
  text << file.rdbuf();
  outcome.output = text.str();
  fs::remove(log);
  return outcome;
}

// The sound device is no part of the game: a game recorded in a window on a
// machine without one verifies like any other (the sample and song handles the
// game keeps are the same with or without a device).
TEST(BinaryRun, AGameRecordedWithoutASoundDeviceVerifies) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-binary-nosound-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string journal = (dir / "g.rec").string();
  const std::string command = "cd '" + dir.string() + "' && XDG_CONFIG_HOME=. XDG_DATA_HOME=. " +
                              "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=no-such-audio-driver '" +
                              BRICKFALL_BINARY + "' --windowed --autoplay --seed 3 --frames 200 --data '" +
                              BRICKFALL_DATA_DIR + "' --record g.rec > run.log 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const Outcome verified = runBrickfall("--verify '" + journal + "'");
  EXPECT_EQ(verified.code, 0) << verified.output;
  EXPECT_NE(verified.output.find("every state hash matched (200)"), std::string::npos) << verified.output;
  fs::remove_all(dir);
}

TEST(BinaryRun, ARecordedGameReplaysToTheSameStateAndACutJournalIsRefused) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-binary-replay-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string journal = (dir / "g.rec").string();
  const std::string a = (dir / "a.json").string(), b = (dir / "b.json").string();
  ASSERT_EQ(runBrickfall("--seed 23 --frames 300 --record '" + journal + "' --dump-state '" + a + "'")
                .code,
            0);
  const Outcome replay = runBrickfall("--replay '" + journal + "' --dump-state '" + b + "'");
  EXPECT_EQ(replay.code, 0) << replay.output;
  auto read = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  EXPECT_FALSE(read(a).empty());
  EXPECT_EQ(read(a), read(b));
  // A journal named relative to where brickfall starts, not to the data folder.
  const Outcome verified = runBrickfall("--verify g.rec", dir.string());
  EXPECT_EQ(verified.code, 0) << verified.output;
  EXPECT_NE(verified.output.find("every state hash matched"), std::string::npos) << verified.output;

  // The first 40 lines only.
  std::ifstream in(journal);
  std::ofstream cut(dir / "cut.rec");
  std::string line;
  for (int i = 0; i < 40 && std::getline(in, line); ++i) cut << line << '\n';
  cut.close();
  const Outcome refused = runBrickfall("--replay '" + (dir / "cut.rec").string() + "'");
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.output, "brickfall: " + (dir / "cut.rec").string() +
                                ":40: the journal stops before its end line (cut short?)\n");

  EXPECT_EQ(runBrickfall("--replay '" + journal + "' --seed 4").code, 2);
  fs::remove_all(dir);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Racing a ghost changes nothing of the game: with the same input (the
// built-in player's hand), the state dump and the journal of a daily game are
// the same with a ghost and without, but for the journal's line naming the
// ghost; the raced game replays exactly, and --verify-json says it is fair.
TEST(BinaryRun, ARaceLeavesTheGameAsItWasAndNamesItsGhost) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-race-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string ghost = (dir / "ghost.rec").string();
  ASSERT_EQ(runBrickfall("--autoplay --autoplay-seed 3 --daily 2026-12-18 --frames 2500 --record '" + ghost + "'").code, 0);
  const std::string raced = (dir / "raced.rec").string(), racedDump = (dir / "raced.json").string();
  const std::string alone = (dir / "alone.rec").string(), aloneDump = (dir / "alone.json").string();
  const Outcome race = runBrickfall("--autoplay --autoplay-seed 2 --race '" + ghost + "' --frames 2000 --record '" +
                                    raced + "' --dump-state '" + racedDump + "' --screenshot '" +
                                    (dir / "raced.png").string() + "'");
  ASSERT_EQ(race.code, 0) << race.output;
  ASSERT_EQ(runBrickfall("--autoplay --autoplay-seed 2 --daily 2026-12-18 --frames 2000 --record '" + alone +
                         "' --dump-state '" + aloneDump + "'").code, 0);
  EXPECT_EQ(readFile(racedDump), readFile(aloneDump));
  std::string racedText = readFile(raced);
  const std::string raceLine = "race " + bf::journalFileDigest(ghost) + "\n";
  const size_t at = racedText.find(raceLine);
  ASSERT_NE(at, std::string::npos) << racedText.substr(0, 200);
  racedText.erase(at, raceLine.size());
  EXPECT_EQ(racedText, readFile(alone));
  const Outcome verified = runBrickfall("--verify-json '" + raced + "'");
  EXPECT_EQ(verified.code, 0) << verified.output;
  for (const char* field : {"\"verified\":true", "\"fair\":true", "\"seed\":20261218", "\"player\":\"built-in\"",
                            "\"ended\":false", "\"token\":null"})
    EXPECT_NE(verified.output.find(field), std::string::npos) << field << " in " << verified.output;
  fs::remove_all(dir);
}

// A game played at 80 % of the game's speed: its journal holds the slowed
// clock and says "assist 80" (version 5), replays headless to the same state
// with no --assist given, and --verify names the assist. The slowed clock is
// what makes it another game than the plain one on the same seed.
TEST(BinaryRun, AnAssistedGameReplaysAndVerifiesExactlyAndItsJournalSaysItsAssist) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-binary-assist-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const std::string journal = (dir / "a80.rec").string();
  const std::string played = (dir / "played.json").string(), replayed = (dir / "replayed.json").string(),
                    plain = (dir / "plain.json").string();
  const Outcome run = runBrickfall("--autoplay --seed 3 --assist 80 --frames 900 --record '" + journal +
                                   "' --dump-state '" + played + "'");
  ASSERT_EQ(run.code, 0) << run.output;
  std::ifstream in(journal);
  std::string head[4];
  for (std::string& line : head) std::getline(in, line);
  EXPECT_EQ(head[0], "brickfall-journal 6");
  EXPECT_EQ(head[3], "assist 80");
  // Each frame's clock steps are 80 % of the plain game's 13 ms.
  std::string frame;
  std::getline(in, frame);
  std::getline(in, frame);
  EXPECT_NE(frame.find(" t+10 "), std::string::npos) << frame;

  const Outcome replay = runBrickfall("--replay '" + journal + "' --dump-state '" + replayed + "'");
  EXPECT_EQ(replay.code, 0) << replay.output;
  auto read = [](const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  };
  EXPECT_FALSE(read(played).empty());
  EXPECT_EQ(read(played), read(replayed));
  const Outcome verified = runBrickfall("--verify '" + journal + "'");
  EXPECT_EQ(verified.code, 0) << verified.output;
  EXPECT_NE(verified.output.find(", 900 frames, "), std::string::npos) << verified.output;
  EXPECT_NE(verified.output.find("played by the built-in player, assist 80 %, every state hash matched (900)"),
            std::string::npos)
      << verified.output;

  ASSERT_EQ(runBrickfall("--autoplay --seed 3 --frames 900 --dump-state '" + plain + "'").code, 0);
  EXPECT_NE(read(plain), read(played));
  // A replay and a verify bring the journal's own pace.
  EXPECT_EQ(runBrickfall("--replay '" + journal + "' --assist 80").code, 2);
  EXPECT_EQ(runBrickfall("--verify '" + journal + "' --assist 60").code, 2);
  fs::remove_all(dir);
}

// A journal under a folder whose name holds escape sequences: --verify's line
// shows its path (and the report of what differed) without them.
TEST(BinaryRun, VerifyShowsAPathWithControlsSafely) {
  const fs::path dir =
      fs::temp_directory_path() / ("brickfall-binary-verify-" + std::to_string(getpid()) + "-\x1b]0;owned\x07\x1b[2J");
  fs::create_directories(dir);
  ASSERT_EQ(runBrickfall("--seed 3 --frames 120 --record g.rec", dir.string()).code, 0);
  // The same journal with the state hash of its 50th frame changed.
  std::ifstream in(dir / "g.rec");
  std::ofstream forged(dir / "forged.rec");
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (n == 53) line.back() = line.back() == '0' ? '1' : '0';
    forged << line << '\n';
  }
  forged.close();
  struct Case {
    const char* journal;
    int code;
    const char* says;
  };
  for (const Case& c : {Case{"g.rec", 0, "every state hash matched"}, Case{"forged.rec", 1, "NOT VERIFIED"}}) {
    const Outcome verified = runBrickfall(std::string("--verify ") + c.journal, dir.string());
    EXPECT_EQ(verified.code, c.code) << verified.output;
    EXPECT_NE(verified.output.find(c.says), std::string::npos) << verified.output;
    EXPECT_NE(verified.output.find(c.journal), std::string::npos) << verified.output;
    EXPECT_EQ(verified.output.find('\x1b'), std::string::npos) << verified.output;
    EXPECT_EQ(verified.output.find('\x07'), std::string::npos) << verified.output;
  }
  fs::remove_all(dir);
}

}  // namespace
