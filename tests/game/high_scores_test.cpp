// The high-score table: where games stand, the ten-entry limit, the file's
// round trip, a damaged file moved aside, two games writing at once, and a
// folder that cannot be written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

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
  EXPECT_TRUE(readScores(path).table.entries().empty());  // no file yet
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

}  // namespace
}  // namespace bf
