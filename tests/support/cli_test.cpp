// The brickfall command line, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Result {
  int code = -1;
  std::string output;  // stdout and stderr together
};

Result run(const std::string& args) {
  const std::string command = std::string("cd /tmp && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '") +
                              BRICKFALL_BINARY + "' " + args + " 2>&1";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(CommandLine, BadOptionsNameThemselvesAndExitWithTwo) {
  struct Case {
    const char* args;
    const char* named;
  };
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--seed", "--seed"},
      {"--seed abc", "abc"},
      {"--seed 12x", "12x"},
      {"--frames -3", "-3"},
      {"--frames 99999999999", "99999999999"},
      {"--frames=", "--frames"},
      {"--windowed=1", "--windowed"},
      {"--screenshot", "--screenshot"},
      {"extra", "extra"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(lines(r.output), 1) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << ": " << r.output;
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Result help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--screenshot FILE"), std::string::npos);
  const Result version = run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output.rfind("brickfall ", 0), 0u) << version.output;
}

TEST(CommandLine, MissingDataFolderIsReported) {
  const Result r = run("--headless --frames 1 --data /nonexistent/brickfall-data");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("/nonexistent/brickfall-data"), std::string::npos) << r.output;
}

TEST(CommandLine, HeadlessScreenshotOfTheTestScene) {
  const std::string shot = "/tmp/brickfall-cli-test-scene.png";
  std::filesystem::remove(shot);
  const Result r = run("--headless --test-scene --frames 10 --screenshot " + shot);
  ASSERT_EQ(r.code, 0) << r.output;
  // A PNG of 640x480: the size is in the IHDR chunk, big-endian.
  std::ifstream in(shot, std::ios::binary);
  std::array<unsigned char, 24> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  ASSERT_TRUE(in) << "no screenshot written";
  const auto be32 = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(header[1], 'P');
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

}  // namespace
