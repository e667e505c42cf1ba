// Games kept with the high-score table: the version 2 file (and version 1
// read), journals saved beside the table and removed when their games fall
// out, rows whose journal is missing or damaged, a journal that cannot be
// saved, saves killed midway; a person's game journaled as it is played,
// kept at its table entry and watched from the game-over table in the middle
// of the next game; the daily game's seed, tables and first-game mark.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>

#include "app/journal_session.h"
#include "app/watch_session.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "platform/image.h"
#include "platform/random.h"
#include "game_fixture.h"
#include "platform/journal/journal.h"
#include "platform/platform.h"
#include "player/high_scores.h"
#include "player/kept_games.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

// A journal as far as the table's check goes: its start and its end line.
const std::string kWholeJournal = "brickfall-journal 3\nseed 1\nvariables\nend 0\n";

std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(folder, ec)) names.insert(file.path().filename().string());
  return names;
}

class KeptGamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brickfall-kept-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    path = (folder / "scores").string();
    games = folder / "games";
  }
  void TearDown() override { fs::remove_all(folder); }
  ScoreFileResult add(const std::string& name, int score, const std::string& journal = kWholeJournal) {
    const FileContent write = [&journal](std::FILE* file) {
      return std::fwrite(journal.data(), 1, journal.size(), file) == journal.size();
    };
    return addScore(path, ScoreEntry(name, score, 1, "2026-12-15", 5), nullptr, write);
  }
  fs::path folder, games;
  std::string path;
};

TEST(ScoreTableTest, VersionTwoKeepsGamesAndVersionOneIsReadWithoutThem) {
  ScoreTable table;
  ScoreEntry kept("ann", 900, 4, "2026-12-15", -3);
  kept.game = "20261215-120000-77-1";
  kept.gameStart = 4100;
  kept.firstOfDay = true;
  kept.journalDigest = "0123456789abcdef";
  table.insert(kept);
  table.insert(ScoreEntry("bob", 100, 1, "2026-12-14", 8));
  std::string error;
  const auto back = ScoreTable::parse(table.toText(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->toText(), table.toText());
  EXPECT_EQ(back->entries()[0].game, kept.game);
  EXPECT_EQ(back->entries()[0].gameStart, 4100);
  EXPECT_TRUE(back->entries()[0].firstOfDay);
  EXPECT_EQ(back->entries()[0].journalDigest, kept.journalDigest);
  EXPECT_EQ(back->entries()[1].game, "");
  EXPECT_EQ(back->entries()[1].journalDigest, "");

  // A version 2 row keeps its game, without a digest to check it by.
  const auto two = ScoreTable::parse("brickfall scores 2\n700\t3\t2025-01-02\t9\tg-1\t40\t1\tann\n", error);
  ASSERT_TRUE(two) << error;
  EXPECT_EQ(two->entries()[0].game, "g-1");
  EXPECT_EQ(two->entries()[0].gameStart, 40);
  EXPECT_EQ(two->entries()[0].journalDigest, "");
  EXPECT_EQ(two->toText(), "brickfall scores 3\n700\t3\t2025-01-02\t9\tg-1\t40\t1\t-\tann\n");

  const auto old = ScoreTable::parse("brickfall scores 1\n700\t3\t2025-01-02\t9\tZoë\n", error);
  ASSERT_TRUE(old) << error;
  ASSERT_EQ(old->entries().size(), 1u);
  EXPECT_EQ(old->entries()[0].name, "Zoë");
  EXPECT_EQ(old->entries()[0].game, "");
  EXPECT_EQ(old->toText(), "brickfall scores 3\n700\t3\t2025-01-02\t9\t-\t0\t0\t-\tZoë\n");

  // A row may never name a file outside the games folder, nor mix the versions.
  for (const std::string text : {
           "brickfall scores 2\n100\t1\t2026-01-01\t5\t../../x\t0\t0\tann\n",
           "brickfall scores 2\n100\t1\t2026-01-01\t5\ta/b\t0\t0\tann\n",
           "brickfall scores 2\n100\t1\t2026-01-01\t5\t-\t-1\t0\tann\n",
           "brickfall scores 2\n100\t1\t2026-01-01\t5\t-\t0\t2\tann\n",
           "brickfall scores 2\n100\t1\t2026-01-01\t5\tann\n",
           "brickfall scores 1\n100\t1\t2026-01-01\t5\t-\t0\t0\tann\n",
           "brickfall scores 3\n100\t1\t2026-01-01\t5\t-\t0\t0\tann\n",
           "brickfall scores 3\n100\t1\t2026-01-01\t5\tg\t0\t0\t0123\tann\n",
           "brickfall scores 3\n100\t1\t2026-01-01\t5\tg\t0\t0\t0123456789ABCDEF\tann\n",
       }) {
    std::string why;
    EXPECT_FALSE(ScoreTable::parse(text, why)) << text;
    EXPECT_NE(why.find("line 2"), std::string::npos) << text << " -> " << why;
  }
}

TEST_F(KeptGamesTest, JournalsGoWithTheirRowsAndLeaveWhenTheGamesFallOut) {
  const ScoreFileResult first = add("low", 10);
  ASSERT_TRUE(first.saved) << first.warning;
  EXPECT_EQ(first.warning, "");
  const std::string lowGame = first.table.entries()[0].game;
  ASSERT_TRUE(validGameName(lowGame));
  EXPECT_TRUE(first.table.entries()[0].watchable);
  EXPECT_TRUE(fs::is_regular_file(keptGamePath(path, lowGame)));
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(add("p" + std::to_string(i), 100 + i).saved);
  // The lowest game fell out: its journal went with it; the ten left are named and there.
  const ScoreFileResult now = readScores(path);
  EXPECT_EQ(now.warning, "");
  std::set<std::string> named;
  for (const ScoreEntry& e : now.table.entries()) {
    EXPECT_TRUE(e.watchable) << e.name;
    named.insert(e.game + ".rec");
  }
  EXPECT_EQ(filesIn(games), named);
  EXPECT_FALSE(fs::exists(keptGamePath(path, lowGame)));

  // What a save cut short leaves (a journal no row names, the safe writer's
  // temporary file) goes at the next save, even one that does not make the table.
  std::ofstream(games / "20261215-000000-1-1.rec") << kWholeJournal;
  std::ofstream(games / ".20261215-000000-1-2.rec.Ab12Cd") << "brickfall-journal 3\n";
  add("nobody", 1);
  EXPECT_EQ(filesIn(games), named);
}

// Only journals the game wrote are removed from games/: files under names it
// gives (and the safe writer's temporaries of those) that no row names, and
// only regular files. What else is there stays; a games/ that is a link to a
// folder of the player's own is never removed from.
TEST_F(KeptGamesTest, OnlyTheGamesOwnJournalsAreRemovedAndNeverThroughALink) {
  ASSERT_TRUE(add("ann", 300).saved);
  const std::string kept = readScores(path).table.entries()[0].game + ".rec";
  const fs::path outside = folder / "elsewhere";
  fs::create_directories(outside);
  std::ofstream(outside / "target.rec") << kWholeJournal;
  struct Case {
    const char* name;
    bool removed;
  };
  const Case cases[] = {
      {"20261215-000000-1-1.rec", true},
      {".20261215-000000-1-2.rec.Ab12Cd", true},
      {"my-own-recording.rec", false},
      {"notes.txt", false},
      {".my-own-recording.rec.Ab12Cd", false},
      {"20261215-000000-1-3.rec.bak", false},
      {"x20261215-000000-1-4.rec", false},
      {"20261215-0000001-5.rec", false},
      {"20261215-000000-1-6", false},
  };
  for (const Case& c : cases) std::ofstream(games / c.name) << kWholeJournal;
  // A link and a folder under names the game gives are not its files either.
  fs::create_symlink(outside / "target.rec", games / "20261215-000000-9-1.rec");
  fs::create_directories(games / "20261215-000000-9-2.rec");
  add("nobody", 1);
  for (const Case& c : cases) EXPECT_EQ(!fs::exists(games / c.name), c.removed) << c.name;
  EXPECT_TRUE(fs::is_regular_file(games / kept));
  EXPECT_TRUE(fs::is_symlink(games / "20261215-000000-9-1.rec"));
  EXPECT_TRUE(fs::is_regular_file(outside / "target.rec"));
  EXPECT_TRUE(fs::is_directory(games / "20261215-000000-9-2.rec"));

  // games/ a link to the player's folder: nothing there goes, not even under our names.
  fs::remove_all(games);
  const fs::path own = folder / "my-recordings";
  fs::create_directories(own);
  for (const char* name : {"my-own-recording.rec", "20261215-000000-1-1.rec"}) std::ofstream(own / name) << kWholeJournal;
  fs::create_directory_symlink(own, games);
  add("nobody", 2);
  add("nobody", 1);
  EXPECT_TRUE(fs::is_regular_file(own / "my-own-recording.rec"));
  EXPECT_TRUE(fs::is_regular_file(own / "20261215-000000-1-1.rec"));
}

TEST(KeptGameNames, TheNamesTheGameGivesAreItsOwnAndNoOthers) {
  ScoreTable table;
  ScoreEntry e("ann", 1, 1, "2026-12-15", 1);
  const std::string folder = (fs::temp_directory_path() / ("brickfall-names-" + std::to_string(getpid()))).string();
  std::string warning;
  const FileContent journal = [](std::FILE* file) { return std::fputs(kWholeJournal.c_str(), file) >= 0; };
  keepGame(folder + "/scores", e, journal, warning);
  EXPECT_EQ(warning, "");
  EXPECT_TRUE(isGeneratedGameName(e.game)) << e.game;
  EXPECT_TRUE(isKeptGameFileName(e.game + ".rec")) << e.game;
  EXPECT_TRUE(isKeptGameFileName("." + e.game + ".rec.a1B2c3")) << e.game;
  fs::remove_all(folder);
}

TEST_F(KeptGamesTest, AMissingOrDamagedJournalLeavesItsRowUnwatchableWithOneLineEach) {
  ASSERT_TRUE(add("ann", 300).saved);
  ASSERT_TRUE(add("bob", 200).saved);
  ASSERT_TRUE(add("cid", 100).saved);
  ScoreTable table = readScores(path).table;
  fs::remove(keptGamePath(path, table.entries()[0].game));
  // Cut short: no end line.
  std::ofstream(keptGamePath(path, table.entries()[2].game), std::ios::trunc) << "brickfall-journal 3\nseed 1\n";
  const ScoreFileResult read = readScores(path);
  ASSERT_EQ(read.table.entries().size(), 3u);
  EXPECT_FALSE(read.table.entries()[0].watchable);
  EXPECT_TRUE(read.table.entries()[1].watchable);
  EXPECT_FALSE(read.table.entries()[2].watchable);
  EXPECT_NE(read.warning.find("row 1 of " + path + " cannot be watched"), std::string::npos) << read.warning;
  EXPECT_NE(read.warning.find("is missing"), std::string::npos) << read.warning;
  EXPECT_NE(read.warning.find("row 3 of"), std::string::npos) << read.warning;
  EXPECT_NE(read.warning.find("cut short"), std::string::npos) << read.warning;
  EXPECT_EQ(std::count(read.warning.begin(), read.warning.end(), '\n'), 1);  // two lines
  // A FIFO in a journal's place is not read.
  fs::remove(keptGamePath(path, read.table.entries()[1].game));
  ASSERT_EQ(mkfifo(keptGamePath(path, read.table.entries()[1].game).c_str(), 0600), 0);
  const ScoreFileResult fifo = readScores(path);
  EXPECT_FALSE(fifo.table.entries()[1].watchable);
  EXPECT_NE(fifo.warning.find("not a regular file"), std::string::npos) << fifo.warning;
}

// A row names the digest of the journal it was kept with: another game's
// journal copied over it (whole, and a journal itself) is never offered, and
// the row says why; a row from before digests still offers its journal.
TEST_F(KeptGamesTest, AJournalPutUnderARowsNameIsNotThatRowsGame) {
  const std::string other = "brickfall-journal 4\nseed 5\nvariables\nend 0\n";
  ASSERT_TRUE(add("ann", 300).saved);
  ASSERT_TRUE(add("bob", 200, other).saved);
  const ScoreTable table = readScores(path).table;
  ASSERT_EQ(table.entries()[0].journalDigest.size(), 16u);
  EXPECT_NE(table.entries()[0].journalDigest, table.entries()[1].journalDigest);
  EXPECT_EQ(table.entries()[1].journalDigest, journalFileDigest(keptGamePath(path, table.entries()[1].game)));
  fs::copy_file(keptGamePath(path, table.entries()[1].game), keptGamePath(path, table.entries()[0].game),
                fs::copy_options::overwrite_existing);
  const ScoreFileResult read = readScores(path);
  EXPECT_FALSE(read.table.entries()[0].watchable);
  EXPECT_EQ(read.table.entries()[0].watchProblem, "its journal is not the game this row was kept with");
  EXPECT_TRUE(read.table.entries()[1].watchable);
  EXPECT_NE(read.warning.find("row 1 of"), std::string::npos) << read.warning;

  // The same table written as version 2 (no digests): both rows are offered.
  std::string text = read.table.toText();
  text.replace(0, text.find('\n'), "brickfall scores 2");
  for (size_t at = text.find('\t' + read.table.entries()[0].journalDigest); at != std::string::npos;
       at = text.find('\t' + read.table.entries()[0].journalDigest))
    text.erase(at, 17);
  for (size_t at = text.find('\t' + read.table.entries()[1].journalDigest); at != std::string::npos;
       at = text.find('\t' + read.table.entries()[1].journalDigest))
    text.erase(at, 17);
  std::ofstream(path, std::ios::trunc) << text;
  const ScoreFileResult old = readScores(path);
  ASSERT_EQ(old.table.entries().size(), 2u) << old.warning;
  EXPECT_TRUE(old.table.entries()[0].watchable);
  EXPECT_TRUE(old.table.entries()[1].watchable);
}

// Under a home folder whose name holds escape sequences, each line about a
// row that cannot be watched (or a journal that cannot be kept) shows the
// paths without them, and says what is wrong in a sentence.
TEST_F(KeptGamesTest, LinesAboutKeptGamesShowPathsSafelyAndReadWell) {
  const fs::path home = folder / "home\x1b]0;owned\x07\x1b[2J";
  fs::create_directories(home);
  path = (home / "scores").string();
  games = home / "games";
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* says;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, "is missing"},
      {"a link", [&](const fs::path& at) { fs::create_symlink(folder / "x.rec", at); }, "cannot be opened"},
      {"a FIFO", [](const fs::path& at) { ASSERT_EQ(mkfifo(at.c_str(), 0600), 0); }, "is not a regular file"},
      {"not a journal", [](const fs::path& at) { std::ofstream(at) << "hello\n"; }, "is damaged (not a journal)"},
      {"cut short", [](const fs::path& at) { std::ofstream(at) << "brickfall-journal 3\nseed 1\n"; },
       "is damaged (cut short)"},
  };
  std::ofstream(folder / "x.rec") << kWholeJournal;
  ASSERT_TRUE(add("ann", 300).saved);
  const std::string game = readScores(path).table.entries()[0].game;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(keptGamePath(path, game));
    c.make(keptGamePath(path, game));
    const ScoreFileResult read = readScores(path);
    EXPECT_EQ(read.warning.find('\x1b'), std::string::npos) << read.warning;
    EXPECT_EQ(read.warning.find('\x07'), std::string::npos) << read.warning;
    EXPECT_NE(read.warning.find(".rec " + std::string(c.says)), std::string::npos) << read.warning;
    EXPECT_EQ(read.warning.find(" is cannot"), std::string::npos) << read.warning;
  }
  // A journal that cannot be kept: a file stands where the games folder goes.
  fs::remove_all(games);
  std::ofstream(games) << "in the way";
  const ScoreFileResult kept = add("bob", 500);
  EXPECT_NE(kept.warning.find("cannot keep the game's journal"), std::string::npos) << kept.warning;
  EXPECT_EQ(kept.warning.find('\x1b'), std::string::npos) << kept.warning;
}

TEST_F(KeptGamesTest, AJournalThatCannotBeSavedLeavesTheEntrySavedWithoutAGame) {
  // The games folder cannot be made: a file stands in its place (this works
  // for root too, unlike a folder without write permission).
  std::ofstream(games) << "in the way";
  const ScoreFileResult result = add("ann", 500);
  EXPECT_TRUE(result.saved);
  EXPECT_EQ(result.place, 0);
  EXPECT_EQ(result.table.entries()[0].game, "");
  EXPECT_FALSE(result.table.entries()[0].watchable);
  EXPECT_NE(result.warning.find("cannot keep the game's journal"), std::string::npos) << result.warning;
  EXPECT_EQ(result.warning.find('\n'), std::string::npos) << result.warning;
  const ScoreFileResult read = readScores(path);
  ASSERT_EQ(read.table.entries().size(), 1u);
  EXPECT_EQ(read.warning, "");
}

TEST_F(KeptGamesTest, SavesKilledAtAnyMomentLeaveAWholeTableAndNoJournalItDoesNotName) {
  std::mt19937 random(20261215);
  std::string journal = kWholeJournal;
  journal.insert(journal.size() - 6, std::string(200000, '#') + "\n");  // big enough to be cut
  for (int kill = 0; kill < 200; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) add("k" + std::to_string(i), 1000 + kill * 100 + i, journal);
    }
    usleep(std::uniform_int_distribution<int>(0, 4000)(random));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const ScoreFileResult read = readScores(path);
    ASSERT_EQ(read.warning, "") << "after kill " << kill;
    for (const ScoreEntry& e : read.table.entries()) ASSERT_TRUE(e.watchable) << "after kill " << kill;
  }
  // Leftovers of the last kill go at the next save.
  add("last", 1);
  std::set<std::string> named;
  const ScoreFileResult last = readScores(path);
  for (const ScoreEntry& e : last.table.entries()) named.insert(e.game + ".rec");
  EXPECT_EQ(filesIn(games), named);
}

TEST(DailyGameTest, TheSeedIsTheDateAndOnlyRealDaysCount) {
  EXPECT_EQ(dailySeed("2026-12-15"), 20261215);
  EXPECT_EQ(dailySeed("2027-01-01"), 20270101);
  for (const char* day : {"2026-12-15", "2024-02-29", "1970-01-01"}) EXPECT_TRUE(validDate(day)) << day;
  for (const char* day : {"2026-02-29", "2026-13-01", "2026-12-32", "1969-12-31", "2026-1-15", "20261215xx"})
    EXPECT_FALSE(validDate(day)) << day;
  EXPECT_TRUE(validDate(utcDate()));
}

TEST(DailyGameTest, TablesOlderThanThirtyDaysGoAndTheFirstGameOfADayIsClaimedOnce) {
  const fs::path home = fs::temp_directory_path() / ("brickfall-daily-" + std::to_string(getpid()));
  fs::remove_all(home);
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string kept = before ? before : "";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  EXPECT_EQ(dailyScoresPath("2026-12-15"), (home / "brickfall/daily/2026-12-15/scores").string());
  EXPECT_TRUE(claimFirstDailyGame("2026-12-15"));
  EXPECT_FALSE(claimFirstDailyGame("2026-12-15"));
  EXPECT_TRUE(claimFirstDailyGame("2026-12-14"));
  for (const char* day : {"2026-11-15", "2026-11-14", "2025-12-15"})
    fs::create_directories(home / "brickfall/daily" / day / "games");
  fs::create_directories(home / "brickfall/daily/not-a-day");
  pruneDailyTables("2026-12-15");
  EXPECT_EQ(filesIn(home / "brickfall/daily"),
            (std::set<std::string>{"2026-12-15", "2026-12-14", "2026-11-15", "not-a-day"}));
  if (before) setenv("XDG_DATA_HOME", kept.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  fs::remove_all(home);
}

// The days kept are counted back from today, but never from later than the
// day after the newest earlier day played: a clock set years ahead removes no
// day within 30 days of the last one played, not even once today's folder
// has been made under it. Folders after today, links and other names stay.
TEST(DailyGameTest, OldTablesGoByTheDaysPlayedNotByTheClockAlone) {
  const fs::path home = fs::temp_directory_path() / ("brickfall-prune-" + std::to_string(getpid()));
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  const fs::path daily = home / "brickfall/daily";
  struct Case {
    const char* today;
    std::set<std::string> present, left;
  };
  const Case cases[] = {
      // Played every day: the last 30 days before today stay.
      {"2026-12-15", {"2026-12-15", "2026-12-14", "2026-11-15", "2026-11-14", "2025-12-15"},
       {"2026-12-15", "2026-12-14", "2026-11-15"}},
      {"2026-12-15", {"2026-12-14", "2026-11-15", "2026-11-14"}, {"2026-12-14", "2026-11-15"}},
      // The clock set to 2099: counted from the day after the last day played.
      {"2099-06-01", {"2026-12-15", "2026-11-16", "2026-11-15", "2026-10-01"},
       {"2026-12-15", "2026-11-16"}},
      {"2099-06-01", {"2099-06-01", "2026-12-15", "2026-11-16", "2026-11-15"},
       {"2099-06-01", "2026-12-15", "2026-11-16"}},
      // Back from a break: the days before it stay until a day is played again.
      {"2027-03-01", {"2026-12-15", "2026-11-16"}, {"2026-12-15", "2026-11-16"}},
      // A clock behind the days played, or only today's folder: nothing goes.
      {"2001-01-01", {"2026-12-15", "2020-01-01"}, {"2026-12-15", "2020-01-01"}},
      {"2026-12-15", {"2026-12-15"}, {"2026-12-15"}},
      // Days after today (made while the clock was ahead) stay.
      {"2026-12-15", {"2099-06-01", "2026-12-14", "2026-11-14"}, {"2099-06-01", "2026-12-14"}},
  };
  for (const Case& c : cases) {
    fs::remove_all(home);
    for (const std::string& day : c.present) std::ofstream((fs::create_directories(daily / day / "games"), daily / day / "scores"));
    fs::create_directories(daily / "not-a-day");
    pruneDailyTables(c.today);
    std::set<std::string> left = c.left;
    left.insert("not-a-day");
    EXPECT_EQ(filesIn(daily), left) << c.today;
  }
  // A day that is a link to a folder elsewhere is not followed.
  fs::remove_all(home);
  fs::create_directories(daily / "2026-12-14");
  fs::create_directories(home / "mine");
  std::ofstream(home / "mine/keep.txt") << "mine";
  fs::create_directory_symlink(home / "mine", daily / "2020-01-01");
  pruneDailyTables("2026-12-15");
  EXPECT_TRUE(fs::is_symlink(daily / "2020-01-01"));
  EXPECT_TRUE(fs::is_regular_file(home / "mine/keep.txt"));
  if (before) setenv("XDG_DATA_HOME", saved.c_str(), 1); else unsetenv("XDG_DATA_HOME");
  fs::remove_all(home);
}

class PersonsGamesTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    folder = fs::temp_directory_path() / ("brickfall-person-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    headless.clock->setMsPerShownFrame(13);
  }
  void TearDown() override {
    fs::remove_all(folder);
    HeadlessGameTest::TearDown();
  }
  fs::path folder;
};

// Two games of one run, each served with the paddle far right so the balls
// are lost, each entering the table with a journal of its own game alone; on
// the second game's table the first game's row is watched and then the
// second's, each from its own first frame. Each watch plays its game to the
// end with every state hash matching, and the game in play goes on as if
// nothing had happened; the files are as they were.
TEST_F(PersonsGamesTest, EachGameIsKeptAtItsEntryAndWatchedFromTheTableInTheMiddleOfAnother) {
  const std::string scores = (folder / "scores").string();
  const WatchSource source{headless.input, headless.clock, false, true};
  GameRecording recording;
  recording.startInMemory(5, JournalPlayerKind::Person);
  // The game played again is the same game: it scores as well, and enters the table too.
  headless.input->answerFreshSeeds({5});
  extras.scoresPath = scores;
  extras.defaultName = "ann";
  extras.showHints = true;
  extras.gameJournal = [&] { return recording.snapshot(); };
  extras.onNewGame = [&] { return recording.frames(); };
  const std::shared_ptr<Audio> programAudio = services().audio;
  std::vector<WatchEnd> watched;
  std::string lastError;
  std::string filesBefore;
  auto filesNow = [&] {
    std::string all;
    for (const auto& file : fs::recursive_directory_iterator(folder)) {
      all += file.path().string() + "\n";
      if (file.is_regular_file()) all += std::string(std::istreambuf_iterator<char>(std::ifstream(file.path()).rdbuf()), {});
    }
    return all;
  };
  extras.watchEntry = [&](const ScoreEntry& entry, const std::string& table) -> std::string {
    const std::string files = filesNow();
    const int score = game().score, frameCounter = game().frameCounter;
    const uint64_t random = gameRandom().state();
    const int firstPicture = game().backgroundImage;
    WatchRequest request{keptGamePath(table, entry.game), watchLabel(entry), entry.gameStart, ""};
    watched.push_back(watchGame(request, source, extras, lastError));
    // Everything of the game in play is back (its generator too).
    EXPECT_EQ(game().score, score);
    EXPECT_EQ(game().frameCounter, frameCounter);
    EXPECT_EQ(gameRandom().state(), random);
    EXPECT_EQ(findImage(firstPicture), findImage(game().backgroundImage));
    EXPECT_NE(findImage(firstPicture), nullptr);
    EXPECT_EQ(&playerHooks(), static_cast<PlayerHooks*>(&extras));
    EXPECT_EQ(filesNow(), files);
    return std::string();
  };
  RunOptions options;
  options.seed = 5;
  options.maxFrames = 6000;
  options.beforeFreshGame = [&] {
    numberHandlesAfresh(programAudio);
    recording.begin(std::nullopt);
  };
  int frame = 0, gameOverFrame = -1, games = 1, playedAgainAt = 0;
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    const GameState& g = game();
    headless.input->setPointer(600, 240);
    if (frame % 90 == 30 && g.lives > 0) headless.input->click(kMouseLeft);
    if (g.lives == 0 && gameOverFrame < 0 && frame > playedAgainAt + 2) gameOverFrame = frame;
    if (gameOverFrame > 0 && frame == gameOverFrame + 2) {
      headless.input->type(games == 1 ? "one" : "two");
      headless.input->pressKey(kKeyEnter);
    }
    if (games == 2 && gameOverFrame > 0 && frame == gameOverFrame + 5) {
      // The second game's entry is picked: Down to the other row, W watches it; then Up and W.
      headless.input->pressKey(kKeyDown);
      headless.input->pressKey(kKeyW);
    }
    if (games == 2 && gameOverFrame > 0 && frame == gameOverFrame + 7) {
      headless.input->pressKey(kKeyUp);
      headless.input->pressKey(kKeyW);
    }
    if (games == 1 && gameOverFrame > 0 && frame == gameOverFrame + 90) {
      headless.input->setPointer(10, 10);  // off the table: the click plays again
      headless.input->click(kMouseLeft);
      gameOverFrame = -1;
      playedAgainAt = frame;
      games = 2;
    }
    if (games == 2 && gameOverFrame > 0 && frame == gameOverFrame + 10) return false;
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  ASSERT_EQ(games, 2) << "frame " << frame << ", game over at " << gameOverFrame << ", lives " << game().lives
                      << ", stage " << int(extras.stage);
  const ScoreFileResult read = readScores(scores);
  ASSERT_EQ(read.table.entries().size(), 2u);
  for (const ScoreEntry& e : read.table.entries()) EXPECT_TRUE(e.watchable) << e.name;
  ASSERT_EQ(watched.size(), 2u) << lastError;
  EXPECT_EQ(watched[0], WatchEnd::Finished) << lastError;
  EXPECT_EQ(watched[1], WatchEnd::Finished) << lastError;
  const ScoreEntry& second = read.table.entries()[0].name == "two" ? read.table.entries()[0]
                                                                    : read.table.entries()[1];
  // Each journal starts with its game.
  for (const ScoreEntry& e : read.table.entries()) EXPECT_EQ(e.gameStart, 0) << e.name;
  EXPECT_EQ(second.seed, 5);

  // Each kept journal replays headless to its row's score.
  for (const ScoreEntry& e : read.table.entries()) {
    resetGame();
    installHeadlessServices(0);
    extras = PlayerExtras{};
    GameReplay replay;
    std::string error;
    ASSERT_TRUE(replay.load(keptGamePath(scores, e.game), error)) << error;
    replay.install(false);
    RunOptions again;
    again.seed = replay.seed();
    again.maxFrames = replay.recordedFrames();
    again.afterFrame = [&]() { return replay.frameEnd(); };
    ASSERT_EQ(runGame(again), 0);
    EXPECT_TRUE(replay.finish()) << replay.report();
    EXPECT_EQ(game().score, e.score) << e.name;
  }
}

// A person's game whose journal passes its cap (a small one here) goes on to
// its end; its score enters the table without a game to watch, one line says
// why, and the journal kept no more text after the cap.
TEST_F(PersonsGamesTest, AGameLongerThanAJournalHoldsEntersTheTableWithoutItsGame) {
  constexpr uint64_t kCap = 8 * 1024;
  const std::string scores = (folder / "scores").string();
  GameRecording recording;
  recording.setJournalCap(kCap);
  recording.startInMemory(5, JournalPlayerKind::Person);
  extras.scoresPath = scores;
  extras.defaultName = "ann";
  extras.gameJournal = [&] { return recording.snapshot(); };
  extras.onNewGame = [&] { return recording.frames(); };
  RunOptions options;
  options.seed = 5;
  options.maxFrames = 6000;
  int frame = 0, gameOverFrame = -1;
  uint64_t heldAtGameOver = 0;
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    headless.input->setPointer(600, 240);
    if (frame % 90 == 30 && game().lives > 0) headless.input->click(kMouseLeft);
    if (game().lives == 0 && gameOverFrame < 0) {
      gameOverFrame = frame;
      heldAtGameOver = recording.bytesHeld();
    }
    if (gameOverFrame > 0 && frame == gameOverFrame + 2) headless.input->pressKey(kKeyEnter);
    return !(gameOverFrame > 0 && frame == gameOverFrame + 10);
  };
  testing::internal::CaptureStderr();
  ASSERT_EQ(runGame(options), 0);
  const std::string said = testing::internal::GetCapturedStderr();
  ASSERT_GT(gameOverFrame, 0);
  EXPECT_EQ(recording.bytesHeld(), heldAtGameOver);
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_NE(said.find("too long for one journal"), std::string::npos) << said;
  const ScoreFileResult read = readScores(scores);
  ASSERT_EQ(read.table.entries().size(), 1u) << read.warning;
  EXPECT_EQ(read.table.entries()[0].name, "ann");
  EXPECT_GT(read.table.entries()[0].score, 0);
  EXPECT_EQ(read.table.entries()[0].game, "");
  EXPECT_FALSE(fs::exists(folder / "games") && !filesIn(folder / "games").empty());
}

}  // namespace
}  // namespace bf::test
