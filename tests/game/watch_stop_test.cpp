// Stop signals end the viewers of recorded games: a watch of a table's game,
// a replay in a window and a --verify, in whatever state the signal finds them,
// run as a person runs them (here on the offscreen video driver, without
// --headless: a window nobody can close).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "binary_process.h"
#include "player/high_scores.h"

namespace bf::test {
namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path) {
  std::ifstream file(path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// Records a headless game of `frames` frames into `journal`.
void recordGame(const fs::path& journal, const std::string& options, int frames) {
  const std::string command = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(BRICKFALL_BINARY) +
                              "' --headless --data '" + BRICKFALL_DATA_DIR + "' " + options + " --frames " +
                              std::to_string(frames) + " --record '" + journal.string() + "' > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Puts a row with `journal` as its game in the table at `table`.
void keepInTable(const std::string& table, const std::string& name, int score, const fs::path& journal) {
  const std::string text = readText(journal);
  const FileContent write = [&text](std::FILE* file) {
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
  };
  const ScoreFileResult added = addScore(table, ScoreEntry(name, score, 1, "2026-12-15", 5), nullptr, write);
  ASSERT_TRUE(added.saved) << added.warning;
}

// A watch used to wait on the last frame of its game for Escape, Enter or a
// click, deaf to SIGTERM and SIGHUP (for eleven minutes, on the offscreen
// driver, until killed); paused, it waited likewise. Each signal now ends
// each of them, the watch and a replay with code 0 and a --verify with a line
// that says it was stopped.
TEST(WatchStop, EveryStopSignalEndsAWatchAReplayAndAVerifyInAnyState) {
  const fs::path dir = fs::temp_directory_path() / ("brickfall-watch-stop-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path longGame = fs::path(BRICKFALL_SOURCE_DIR) / "tests/replays/autoplay-23.rec";  // 100 s of play
  const fs::path shortGame = dir / "short.rec";                                                 // under a second
  const fs::path manyFrames = dir / "many.rec";  // several seconds of checking
  recordGame(shortGame, "--autoplay --seed 4", 40);
  recordGame(manyFrames, "--seed 3", 600000);
  const fs::path data = dir / "data";
  const std::string table = (data / "brickfall/scores").string();
  keepInTable(table, "long", 900, longGame);
  keepInTable(table, "short", 100, shortGame);
  const std::vector<std::pair<std::string, std::string>> env = {
      {"XDG_DATA_HOME", data.string()}, {"XDG_CONFIG_HOME", (dir / "config").string()}, {"HOME", dir.string()}};

  struct Case {
    const char* state;
    std::vector<std::string> args;
    int waitMs;  // before the signal, after start-up
    int code;
    const char* says;  // in the output, "" for nothing in particular
  };
  const std::string dataDir = BRICKFALL_DATA_DIR;
  const Case cases[] = {
      {"--watch, the game playing", {"--watch", "1"}, 2000, 0, ""},
      {"--watch, the game over, its last frame waiting", {"--watch", "2"}, 4000, 0, ""},
      {"--replay in a window, playing", {"--replay", longGame.string()}, 2000, 0, ""},
      {"--verify of a long journal", {"--verify", manyFrames.string()}, 500, 1, "NOT VERIFIED: stopped by a signal"},
  };
  for (const Case& c : cases) {
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      SCOPED_TRACE(std::string(c.state) + ", " + strsignal(signal));
      std::vector<std::string> args = {"--data", dataDir};
      args.insert(args.end(), c.args.begin(), c.args.end());
      const fs::path output = dir / "output";
      const pid_t run = startBinary(args, env, output.string());
      ASSERT_GE(run, 0);
      // Past its start-up (a tenth of a second of processor time), then as long as the case needs.
      const auto waitStart = std::chrono::steady_clock::now();
      while (cpuTicks(run) < 10 && std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      std::this_thread::sleep_for(std::chrono::milliseconds(c.waitMs));
      ASSERT_EQ(waitpid(run, nullptr, WNOHANG), 0) << "ended before the signal: " << readText(output);
      kill(run, signal);
      int status = 0;
      if (!endsWithin(run, std::chrono::seconds(5), status)) {
        ADD_FAILURE() << "still running 5 s after the signal";
        continue;
      }
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
      const std::string said = readText(output);
      EXPECT_EQ(WEXITSTATUS(status), c.code) << said;
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
  // Nothing was written beside the journals (no state dump of a "differing" replay).
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_TRUE(entry.path().filename() == "short.rec" || entry.path().filename() == "many.rec" ||
                entry.path().filename() == "output" || entry.is_directory())
        << "left behind: " << entry.path();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace bf::test
