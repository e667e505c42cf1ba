// Output files: written beside the target and renamed over it only when
// complete, never replacing anything but a regular file, and leaving the old
// content in place on any failure. Screenshots go through the same path.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/image.h"
#include "platform/safe_file.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

class SafeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brickfall-safe-file-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  static std::string contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void put(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  // Names in the folder: no temporary file may be left behind.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir_)) out.push_back(entry.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path dir_;
};

TEST_F(SafeFileTest, WritesAndReplacesRegularFilesKeepingTheirPermissions) {
  const std::string file = path("scores.txt");
  std::string error;
  ASSERT_TRUE(writeFileSafely(file, "first\n", &error)) << error;
  EXPECT_EQ(contents(file), "first\n");
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(writeFileSafely(file, std::string("second\n"), &error)) << error;
  EXPECT_EQ(contents(file), "second\n");
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A link to a regular file: the file behind it gets the content, the link stays.
  const std::string link = path("link.txt");
  fs::create_symlink(file, link);
  ASSERT_TRUE(writeFileSafely(link, "through the link\n", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(file), "through the link\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"link.txt", "scores.txt"}));
}

TEST_F(SafeFileTest, AFailureLeavesWhatWasThere) {
  const std::string file = path("journal");
  put(file, "old content");
  std::string error;
  // The writer gives up half-way.
  EXPECT_FALSE(writeFileSafely(file, [](std::FILE* f) {
    std::fputs("new, but not finished", f);
    return false;
  }, &error));
  EXPECT_NE(error.find(file), std::string::npos) << error;
  EXPECT_EQ(contents(file), "old content");
  EXPECT_EQ(names(), std::vector<std::string>{"journal"});

  // A folder that does not exist.
  EXPECT_FALSE(writeFileSafely(path("missing/file"), "x", &error));
  EXPECT_NE(error.find("missing/file"), std::string::npos) << error;
}

// Only regular files are replaced: a folder, a pipe, a device or a link to one
// stays exactly as it was, and nothing is opened for writing there.
TEST_F(SafeFileTest, NeverReplacesAnythingButARegularFile) {
  const std::string folder = path("folder");
  fs::create_directory(folder);
  const std::string pipe = path("pipe");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string deviceLink = path("full");
  fs::create_symlink("/dev/full", deviceLink);
  const std::string dangling = path("dangling");
  fs::create_symlink(path("nowhere/at/all"), dangling);

  const std::vector<uint8_t> pixels(4 * 4 * 4, 200);
  for (const std::string& target : {folder, pipe, deviceLink, dangling}) {
    SCOPED_TRACE(target);
    std::string error;
    EXPECT_FALSE(writeFileSafely(target, "x", &error));
    EXPECT_NE(error.find(target), std::string::npos) << error;
    EXPECT_FALSE(writePng(target, pixels.data(), 4, 4));
  }
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_TRUE(fs::is_symlink(deviceLink));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(names(), (std::vector<std::string>{"dangling", "folder", "full", "pipe"}));
}

// A screenshot that cannot be finished (here the file size limit stops it
// part of the way through) leaves the picture that was at the path.
TEST_F(SafeFileTest, AScreenshotThatFailsHalfWayKeepsTheOldPicture) {
  const std::string file = path("shot.png");
  const std::vector<uint8_t> small(8 * 8 * 4, 90);
  ASSERT_TRUE(writePng(file, small.data(), 8, 8));
  const std::string before = contents(file);

  std::vector<uint8_t> noisy(256 * 256 * 4);
  uint32_t x = 12345;
  for (uint8_t& b : noisy) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* oldHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool written = writePng(file, noisy.data(), 256, 256);
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(contents(file), before);
  EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
}

}  // namespace
}  // namespace bf
