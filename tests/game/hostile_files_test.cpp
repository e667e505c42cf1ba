// Every reader of a file from outside (journals, pictures, score tables,
// settings) refuses a FIFO, a device, a folder and an oversized file at once,
// with one line that says what it is, and never reads more than its cap.
// Samples and songs have the same table in tests/audio.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "player/high_scores.h"
#include "player/settings.h"
#include "hostile_files.h"
#include "platform/image.h"
#include "platform/journal/journal.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

class HostileFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files. SetUp
    // only clears leftovers under this name and does not create the folder, so a test that writes
    // into it directly has to make it first.
    folder = fs::temp_directory_path() / ("brickfall-hostile-" + std::to_string(getpid()));
    fs::remove_all(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
};

TEST_F(HostileFilesTest, EveryReaderRefusesWhatIsNoRegularFileOrTooLarge) {
  struct Reader {
    const char* name;
    // One byte past the reader's cap, so an off-by-one in the limit shows: the score table's 64 *
    // 1024 + 1 is 65,537 bytes.
    size_t largerThanCap;
    // Reads `path`: true when it was refused; `message` gets what would be printed.
    std::function<bool(const std::string& path, std::string& message)> refuses;
  };
  const Reader readers[] = {
      {"journal", (size_t(256) << 20) + 1,
       [](const std::string& path, std::string& message) {
         Journal journal;
         return !readJournalFile(path, journal, message);
       }},
      {"picture", (size_t(80) << 20) + 1,
       [](const std::string& path, std::string& message) {
         std::vector<uint8_t> rgba;
         int width = 0, height = 0;
         // decodePng gives back no text, so this fixed line stands in for it; the check below that
         // the message names the path skips pictures for the same reason.
         message = "(no message: the start-up names the picture)";
         // A refusal must also leave no pixels behind, not just return false.
         return !decodePng(path, rgba, width, height) && rgba.empty();
       }},
      {"score table", 64 * 1024 + 1,
       [](const std::string& path, std::string& message) {
         // readScores has no success flag. An empty table alone could also be a new player's, so
         // the warning is what tells a refusal apart.
         const ScoreFileResult result = readScores(path);
         message = result.warning;
         return result.table.entries().empty() && !message.empty();
       }},
      {"settings", 4097,
       [](const std::string& path, std::string& message) {
         const Settings settings = loadSettings(path, message);
         // Defaults alone could come from a file that holds them, so a refusal needs the message
         // too.
         return settings == Settings{} && !message.empty();
       }},
  };
  for (const Reader& reader : readers) {
    for (const testing::HostileFile& file :
         testing::makeHostileFiles(folder / reader.name, reader.largerThanCap)) {
      SCOPED_TRACE(std::string(reader.name) + " from " + file.what);
      std::string message;
      EXPECT_TRUE(reader.refuses(file.path, message));
      EXPECT_EQ(message.find('\n'), std::string::npos) << message;
      if (std::string(reader.name) != "picture") {
        EXPECT_NE(message.find(file.path), std::string::npos) << message;
      }
    }
  }
}

TEST_F(HostileFilesTest, AScoreTableThatIsNoFileStaysWhereItIsAndNothingIsSaved) {
  for (const testing::HostileFile& file : testing::makeHostileFiles(folder, 64 * 1024 + 1)) {
    if (fs::is_regular_file(fs::symlink_status(file.path))) continue;  // too large: damaged, moved aside
    SCOPED_TRACE(file.what);
    // The type is compared, not mere existence: a save that put a regular table in place of the
    // FIFO or folder would otherwise pass.
    const auto before = fs::symlink_status(file.path).type();
    const ScoreFileResult result = addScore(file.path, ScoreEntry{"ann", 500, 2, "", 1});
    EXPECT_FALSE(result.saved);
    EXPECT_EQ(result.place, 0) << "the entry is still shown";
    EXPECT_NE(result.warning.find("left as it is"), std::string::npos) << result.warning;
    EXPECT_EQ(fs::symlink_status(file.path).type(), before);
    int asides = 0;
    // The folder is shared by all rounds, so this count also covers the files tried earlier.
    for (const auto& item : fs::directory_iterator(folder))
      asides += item.path().filename().string().find(".bad-") != std::string::npos;
    EXPECT_EQ(asides, 0);
  }
}

TEST_F(HostileFilesTest, WhatAFileSaysReachesAMessageShortAndWithoutControls) {
  fs::create_directories(folder);
  // The literal is split after \x9b because the 2 that follows is a hex digit and would be read as
  // part of the escape.
  const std::string steer = "\x1b]0;owned\x07\xc2\x9b" "2J\xe2\x80\xae" + std::string(100000, 'A');
  const std::string settings = (folder / "settings").string();
  std::ofstream(settings) << "brickfall settings 1\nvolume " << steer << "\n";
  std::string warning;
  loadSettings(settings, warning);
  // The file's name carries an escape sequence as well, since warnings quote the path.
  const std::string scores = (folder / ("scores\x1b[31m")).string();
  std::ofstream(scores) << "brickfall scores 1\n" << steer << "\n";
  const std::string scoresWarning = readScores(scores).warning;
  for (const std::string& message : {warning, scoresWarning}) {
    SCOPED_TRACE(message);
    EXPECT_FALSE(message.empty());
    EXPECT_LT(message.size(), 400u);
    // Unsigned, so a byte such as 0xc2 is printed as 194 on failure, not as a negative number. The
    // range also rules out line breaks.
    for (unsigned char c : message) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
  }
}

}  // namespace
}  // namespace bf
