// The brickfall binary on the generated data: a seeded headless run dumps the
// same state every time, and the dump describes the first level.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Runs a headless game and returns its state dump ("" when the run failed).
std::string dumpOf(const std::string& args) {
  const fs::path dump = fs::temp_directory_path() / "brickfall-binary-run-test.json";
  fs::remove(dump);
  const std::string command = std::string("'") + BRICKFALL_BINARY + "' --headless --data '" +
                              BRICKFALL_DATA_DIR + "' " + args + " --dump-state '" +
                              dump.string() + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  std::ifstream file(dump);
  std::stringstream text;
  text << file.rdbuf();
  fs::remove(dump);
  return text.str();
}

TEST(BinaryRun, SeededRunsRepeatThemselvesExactly) {
  const std::string first = dumpOf("--seed 7 --frames 20");
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(dumpOf("--seed 7 --frames 20"), first);
  EXPECT_NE(first.find("{\"frames\":20,"), std::string::npos);
  EXPECT_NE(first.find("\"level\":1,"), std::string::npos);
  EXPECT_NE(first.find("\"paused\":0,"), std::string::npos);

  const std::string other = dumpOf("--seed 8 --frames 20");
  ASSERT_FALSE(other.empty());
  EXPECT_NE(other.substr(other.find("\"brickGrid\"")), first.substr(first.find("\"brickGrid\"")));
}

}  // namespace
