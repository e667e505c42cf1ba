// The high-score table: where games stand, the ten-entry limit, the file's
// round trip, a damaged file moved aside (never over an earlier one), two
// games writing at once, a lock that cannot be had, and a folder that cannot
// be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "platform/stop_signals.h"
#include "player/high_scores.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

ScoreEntry entry(const std::string& name, int score) { return {name, score, 3, "2026-12-15", 42}; }

std::vector<std::string> names(const ScoreTable& table) {
  std::vector<std::string> out;
  for (const ScoreEntry& e : table.entries()) out.push_back(e.name);
  return out;
}

class ScoreFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brickfall-scores-" + std::to_string(getpid()));
    fs::remove_all(folder);
    path = (folder / "brickfall" / "scores").string();
  }
  void TearDown() override { fs::remove_all(folder); }
  fs::path folder;
  std::string path;
};

TEST(ScoreTableTest, GamesStandByScoreTiesGoAfterAndTheTableKeepsTen) {
  ScoreTable table;
  EXPECT_EQ(table.insert(entry("ann", 500)), 0);
  EXPECT_EQ(table.insert(entry("bob", 900)), 0);
  EXPECT_EQ(table.insert(entry("cid", 500)), 2);  // a tie goes after the earlier game
  EXPECT_EQ(names(table), (std::vector<std::string>{"bob", "ann", "cid"}));
  for (int i = 0; i < 7; ++i) table.insert(entry("p" + std::to_string(i), 100 + i));
  ASSERT_EQ(table.entries().size(), 10u);
  // Full: a game below the last, or tying it, does not make it; a better one pushes the last out.
  EXPECT_EQ(table.placeFor(100), -1);
  EXPECT_EQ(table.insert(entry("low", 99)), -1);
  EXPECT_EQ(table.insert(entry("mid", 300)), 3);
  EXPECT_EQ(table.entries().size(), 10u);
  EXPECT_EQ(table.entries().back().name, "p1");
}

TEST(ScoreTableTest, NamesLoseControlCharactersAndStopAtSixteenCharacters) {
  EXPECT_EQ(cleanScoreName("  a\tb\nc\x7f  "), "abc");
  EXPECT_EQ(cleanScoreName("abcdefghijklmnopqrst"), "abcdefghijklmnop");
  // Sixteen characters, not bytes; a broken UTF-8 sequence is dropped.
  std::string sixteen, seventeen;
  for (int i = 0; i < 16; ++i) sixteen += "\xc3\xa9";
  seventeen = sixteen + "\xc3\xa9";
  EXPECT_EQ(cleanScoreName(seventeen), sixteen);
  EXPECT_EQ(cleanScoreName("ok\xc3"), "ok");
}

TEST(ScoreTableTest, TextRoundTripsAndDamagedTextNamesItsLine) {
  ScoreTable table;
  table.insert({"Zoë Q", 12345, 7, "2026-01-02", -9});
  table.insert(entry("ann", 50));
  std::string error;
  const auto back = ScoreTable::parse(table.toText(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->toText(), table.toText());
  EXPECT_EQ(back->entries()[0].seed, -9);

  struct Case {
    std::string text, line;
  } cases[] = {
      {"", "empty"},
      {"some other file\n", "line 1"},
      {"brickfall scores 1\n100\t1\t2026-01-01\t5\n", "line 2"},           // a field missing
      {"brickfall scores 1\n+100\t1\t2026-01-01\t5\tx\n", "line 2"},       // not plain digits
      {"brickfall scores 1\n100\t1\t2026-1-1\t5\tx\n", "line 2"},          // not a date
      {"brickfall scores 1\n100\t1\t2026-01-01\t5\tx\n200\t1\t2026-01-01\t5\ty\n", "line 3"},  // order
      {"brickfall scores 1\n99999999999\t1\t2026-01-01\t5\tx\n", "line 2"},  // too large
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(ScoreTable::parse(c.text, why)) << c.text;
    EXPECT_NE(why.find(c.line), std::string::npos) << c.text << " -> " << why;
  }
}

TEST_F(ScoreFileTest, EntriesAreKeptBetweenGamesAndADamagedFileIsMovedAside) {
  // A new player: no table and no folder for it yet, and nothing to warn about.
  const ScoreFileResult none = readScores(path);
  EXPECT_TRUE(none.table.entries().empty());
  EXPECT_EQ(none.warning, "");
  ScoreFileResult first = addScore(path, entry("ann", 700));
  EXPECT_TRUE(first.saved);
  EXPECT_EQ(first.place, 0);
  EXPECT_EQ(first.warning, "");
  addScore(path, entry("bob", 800));
  EXPECT_EQ(names(readScores(path).table), (std::vector<std::string>{"bob", "ann"}));

  std::ofstream(path, std::ios::trunc) << "brickfall scores 1\ngarbage\n";
  const ScoreFileResult after = addScore(path, entry("cid", 10));
  EXPECT_NE(after.warning.find("damaged"), std::string::npos);
  EXPECT_TRUE(after.saved);
  EXPECT_EQ(names(after.table), (std::vector<std::string>{"cid"}));
  // The damaged file is still there to look at, beside the fresh table.
  int asides = 0;
  for (const auto& item : fs::directory_iterator(folder / "brickfall"))
    asides += item.path().filename().string().rfind("scores.bad-", 0) == 0;
  EXPECT_EQ(asides, 1);
}

TEST_F(ScoreFileTest, TwoGamesEndingAtOnceBothKeepTheirEntries) {
  // Two writers, each with its own lock descriptor, adding five entries each.
  auto writer = [&](const std::string& who) {
    for (int i = 0; i < 5; ++i) addScore(path, entry(who + std::to_string(i), 1000 + i));
  };
  for (int round = 0; round < 5; ++round) {
    fs::remove(path);
    std::thread a(writer, "a"), b(writer, "b");
    a.join();
    b.join();
    const std::vector<std::string> kept = names(readScores(path).table);
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()).size(), 10u) << "round " << round;
  }
}

TEST_F(ScoreFileTest, AFolderThatCannotBeMadeGivesOneLineAndTheGameGoesOn) {
  fs::create_directories(folder);
  std::ofstream(folder / "brickfall") << "a file where the folder should be";
  const ScoreFileResult result = addScore(path, entry("ann", 100));
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.place, 0);  // the table is still shown with the entry
  EXPECT_NE(result.warning.find("brickfall: "), std::string::npos);
  EXPECT_EQ(result.warning.find('\n'), std::string::npos);
}

TEST(ScoreTableTest, NamesLoseC1ControlsAndDirectionMarksOnEntryAndWhenRead) {
  // U+009B (a terminal's CSI), U+009D (OSC), U+202E (right-to-left override), U+2066.
  const std::string crafted = "ev\xc2\x9b" "2J\xc2\x9d\xe2\x80\xae" "gnp.exe\xe2\x81\xa6";
  EXPECT_EQ(cleanScoreName(crafted), "ev2Jgnp.exe");
  ScoreTable table;
  table.insert(entry(crafted, 10));
  EXPECT_EQ(names(table), (std::vector<std::string>{"ev2Jgnp.exe"}));
  // A table written before these were left out still reads, without them.
  std::string why;
  const auto read = ScoreTable::parse(
      "brickfall scores 1\n10\t1\t2026-01-02\t5\t" + crafted + "\n", why);
  ASSERT_TRUE(read) << why;
  EXPECT_EQ(names(*read), (std::vector<std::string>{"ev2Jgnp.exe"}));
}

TEST_F(ScoreFileTest, TwoDamagedTablesOnOneDayAreBothKept) {
  addScore(path, entry("ann", 700));
  const std::string first = "brickfall scores 1\nfirst damaged table\n";
  const std::string second = "brickfall scores 1\nsecond damaged table\n";
  std::ofstream(path, std::ios::trunc) << first;
  EXPECT_TRUE(addScore(path, entry("bob", 10)).saved);
  std::ofstream(path, std::ios::trunc) << second;
  const ScoreFileResult result = addScore(path, entry("cid", 20));
  EXPECT_TRUE(result.saved);
  EXPECT_NE(result.warning.find(".bad-"), std::string::npos) << result.warning;
  std::set<std::string> kept;
  for (const auto& item : fs::directory_iterator(folder / "brickfall")) {
    if (item.path().filename().string().rfind("scores.bad-", 0) != 0) continue;
    std::ifstream in(item.path());
    std::stringstream text;
    text << in.rdbuf();
    kept.insert(text.str());
  }
  EXPECT_EQ(kept, (std::set<std::string>{first, second}));
}

TEST_F(ScoreFileTest, ATableFromANewerVersionIsLeftAloneAndNotWritten) {
  fs::create_directories(folder / "brickfall");
  const std::string newer = "brickfall scores 4\nwhatever version 4 keeps\n";
  std::ofstream(path) << newer;
  const ScoreFileResult result = addScore(path, entry("ann", 700));
  EXPECT_FALSE(result.saved);
  EXPECT_EQ(result.place, 0);
  EXPECT_NE(result.warning.find("newer"), std::string::npos) << result.warning;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), newer);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "brickfall"), {}), 2) << "the table and its lock";
}

// A table whose lines end other than with a plain LF (saved through an
// editor, or cut of its last newline) is still the player's table: read with
// every row, not moved aside, and a newer version's table is still left alone.
TEST_F(ScoreFileTest, LineEndsOtherThanLfAreReadAndNothingIsMovedAside) {
  fs::create_directories(folder / "brickfall");
  struct Case {
    const char* text;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"brickfall scores 2\r\n900\t4\t2026-12-15\t5\t-\t0\t0\tann\r\n100\t1\t2026-12-14\t6\t-\t0\t0\tbob\r\n",
       {"ann", "bob"}},
      {"brickfall scores 2\n900\t4\t2026-12-15\t5\t-\t0\t0\tann\n100\t1\t2026-12-14\t6\t-\t0\t0\tbob",
       {"ann", "bob"}},
      {"brickfall scores 2\r\n900\t4\t2026-12-15\t5\t-\t0\t0\tann\r\n100\t1\t2026-12-14\t6\t-\t0\t0\tbob",
       {"ann", "bob"}},
      {"brickfall scores 1\r\n700\t3\t2025-01-02\t9\tcid\r\n", {"cid"}},
      {"brickfall scores 2\r\n", {}},
      {"brickfall scores 2", {}},
  };
  for (const Case& c : cases) {
    { std::ofstream(path, std::ios::binary | std::ios::trunc) << c.text; }
    const ScoreFileResult read = readScores(path);
    EXPECT_EQ(read.warning, "") << c.text;
    EXPECT_TRUE(read.writable) << c.text;
    EXPECT_EQ(names(read.table), c.rows) << c.text;
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "brickfall"), {}), 2) << c.text << ": moved aside";
    const ScoreFileResult added = addScore(path, entry("dee", 500));
    EXPECT_TRUE(added.saved) << c.text << ": " << added.warning;
    EXPECT_EQ(added.table.entries().size(), c.rows.size() + 1) << c.text;
  }
  const std::string newer = "brickfall scores 4\r\nwhatever version 4 keeps\r\n";
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << newer; }
  const ScoreFileResult read = readScores(path);
  EXPECT_FALSE(read.writable);
  EXPECT_NE(read.warning.find("newer"), std::string::npos) << read.warning;
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "brickfall"), {}), 2) << "moved aside";
}

// Eight games saving at once while the lock cannot be had (it is a folder):
// nothing is written unlocked, and every entry comes back to its game as not
// saved, to be tried again at the next save.
TEST_F(ScoreFileTest, ALockThatIsAFolderLosesNoEntryOfEightSaversAndTheNextSaveKeepsThem) {
  addScore(path, entry("first", 5000));
  fs::remove(path + ".lock");
  fs::create_directories(path + ".lock");
  std::vector<pid_t> savers;
  for (int i = 0; i < 8; ++i) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::vector<ScoreEntry> unsaved;
      const ScoreFileResult result = addScore(path, entry("saver" + std::to_string(i), 100 + i), &unsaved);
      const bool kept = !result.saved && unsaved.size() == 1 && result.place >= 0 &&
                        result.warning.find("lock") != std::string::npos;
      _exit(kept ? 0 : 1);
    }
    savers.push_back(child);
  }
  for (pid_t child : savers) {
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "an entry was neither saved nor kept";
  }
  EXPECT_EQ(names(readScores(path).table), (std::vector<std::string>{"first"}));

  // Once the lock can be had, the entries kept go in with the next game's.
  std::vector<ScoreEntry> unsaved = {entry("kept", 300)};
  ScoreFileResult locked = addScore(path, entry("late", 200), &unsaved);
  EXPECT_FALSE(locked.saved);
  EXPECT_EQ(unsaved.size(), 2u);
  EXPECT_EQ(names(locked.table), (std::vector<std::string>{"first", "kept", "late"}));
  fs::remove(path + ".lock");
  const ScoreFileResult saved = addScore(path, entry("next", 100), &unsaved);
  EXPECT_TRUE(saved.saved) << saved.warning;
  EXPECT_TRUE(unsaved.empty());
  EXPECT_EQ(names(readScores(path).table), (std::vector<std::string>{"first", "kept", "late", "next"}));
}

TEST_F(ScoreFileTest, TheLockIsNeverALinkAndAHeldLockIsWaitedForAFewSecondsAtMost) {
  addScore(path, entry("first", 5000));
  const fs::path target = folder / "made-through-the-link";
  fs::remove(path + ".lock");
  fs::create_symlink(target, path + ".lock");
  ScoreFileResult result = addScore(path, entry("ann", 10));
  EXPECT_FALSE(result.saved);
  EXPECT_FALSE(fs::exists(target)) << "the lock was created through a link";
  fs::remove(path + ".lock");

  // Another game holds the lock and does not let go.
  const int holder = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const ScoreFileResult waited = addScore(path, entry("bob", 20));
    _exit(!waited.saved && waited.warning.find("held the lock") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  while (waitpid(child, &status, WNOHANG) == 0 &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // A stop signal ends the wait at once.
  installStopSignals();
  std::raise(SIGTERM);
  ASSERT_TRUE(stopSignalled());
  result = addScore(path, entry("cid", 30));
  clearStopSignal();
  EXPECT_FALSE(result.saved);
  EXPECT_NE(result.warning.find("stop signal"), std::string::npos) << result.warning;
  ::close(holder);
  EXPECT_EQ(names(readScores(path).table), (std::vector<std::string>{"first"}));
}

TEST_F(ScoreFileTest, TemporariesLeftByAKilledSaveAreRemovedAtTheNextSave) {
  addScore(path, entry("first", 5000));
  const fs::path dir = folder / "brickfall";
  const fs::path stale = dir / ".scores.Ab12Cd", fresh = dir / ".scores.Xy34Zw", other = dir / ".scoresX.Ab12Cd";
  for (const fs::path& p : {stale, fresh, other}) std::ofstream(p) << "half a table";
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(stale, old);
  fs::last_write_time(other, old);
  EXPECT_TRUE(addScore(path, entry("ann", 10)).saved);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(fresh)) << "a save going on right now keeps its file";
  EXPECT_TRUE(fs::exists(other)) << "not of our naming";
}

}  // namespace
}  // namespace bf
