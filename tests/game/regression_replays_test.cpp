// The recorded games under tests/replays/ replay, with this build, to the state
// dump stored beside each journal. After an intended change of the game,
// tools/regen_replays.sh makes them again; the diff shows what changed.
#include <unistd.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns an empty string when the file cannot be opened, which the test relies on to notice a
// dump that was never written. Binary mode keeps the bytes as stored, so the comparison is exact.
std::string readText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The key of the JSON value that holds position `at` (the last key before it).
std::string keyAt(const std::string& json, size_t at) {
  // Here colon is the index of the key's closing quote, not of the colon itself. In {"score":12}
  // with at = 10, colon is 7 and open is 1, so substr(2, 5) gives score.
  const size_t colon = json.rfind("\":", at);
  if (colon == std::string::npos) return "?";
  const size_t open = json.rfind('"', colon - 1);
  return json.substr(open + 1, colon - open - 1);
}

TEST(RegressionReplays, EachReplaysToItsStoredState) {
  const fs::path dir = fs::path(BRICKFALL_SOURCE_DIR) / "tests/replays";
  std::vector<fs::path> journals;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == ".rec") journals.push_back(entry.path());
  // Directory iteration has no specified order; sorting keeps runs and their failure output in the
  // same order.
  std::sort(journals.begin(), journals.end());
  ASSERT_GE(journals.size(), 4u) << "no recorded games in " << dir;

  // The process id keeps test processes running at the same time from overwriting each other's
  // files.
  const fs::path out = fs::temp_directory_path() / ("brickfall-regression-replay-" + std::to_string(getpid()) + ".json");
  const fs::path log = fs::temp_directory_path() / ("brickfall-regression-replay-" + std::to_string(getpid()) + ".log");
  for (const fs::path& journal : journals) {
    SCOPED_TRACE(journal.filename().string());
    // Without this, a replay that writes no dump would be compared with the one left by the
    // previous journal.
    fs::remove(out);
    const std::string command = std::string("'") + BRICKFALL_BINARY + "' --headless --data '" +
                                BRICKFALL_DATA_DIR + "' --replay '" + journal.string() +
                                "' --dump-state '" + out.string() + "' > '" + log.string() +
                                "' 2>&1";
    const int status = std::system(command.c_str());
    // A failed run does not stop the test, so the dumps are still compared and later journals
    // still run.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(log);
    fs::path expectedPath = journal;
    expectedPath.replace_extension(".json");
    const std::string expected = readText(expectedPath);
    const std::string actual = readText(out);
    ASSERT_FALSE(expected.empty()) << expectedPath << " is missing";
    if (actual != expected) {
      // The four-iterator form stops at the shorter text's end. If one dump is a prefix of the
      // other, at equals its length and its excerpt is empty.
      const auto [e, a] = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
      const size_t at = size_t(e - expected.begin());
      ADD_FAILURE() << "the state dump differs first at \"" << keyAt(expected, at) << "\": stored "
                    << expected.substr(at, 40) << " replayed " << std::string(a, actual.end()).substr(0, 40)
                    << "\n(tools/regen_replays.sh makes them again when the change is intended)";
    }
  }
  fs::remove(out);
  fs::remove(log);
}

}  // namespace
