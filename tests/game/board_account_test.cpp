// What the player keeps for the world boards: the accounts file (read back as
// written, mode 0600, other boards kept, links, FIFOs, devices and damaged or
// newer files never replaced) and the games waiting to be sent (oldest first,
// bounded by count and size, only the game's own files listed or removed).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "hostile_files.h"
#include "platform/board/board_client.h"
#include "player/board_account.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

// Two keys the file must accept in different alphabets, one of hex digits only and one with an
// underscore, a hyphen and capitals. Having two lets a test tell one board's key from another's
// after a save.
const std::string kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
const std::string kOtherKey = "b64url_key-AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";

// Reads in binary so that comparisons are byte for byte. A file that cannot be opened gives an
// empty string, the same as an empty file.
std::string readAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the next
// line can read the file. Old content is replaced; the parent folder must exist, and a failed
// write goes unreported here.
void writeAll(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Uses lstat, so a link would show its own mode and not that of its target. If the path is
// missing, the zeroed struct gives 0, which cannot pass for 0600.
mode_t modeOf(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode & 0777;
}

// Gives each test an empty folder named after the process id, so test processes running at the
// same time do not share one. SetUp clears it first, in case a run that ended early left files
// under the same id.
class BoardAccountTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("brickfall-boards-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Only the path is built: config/brickfall does not exist yet, so a first save has to create
    // it. Tests that put a file there beforehand make the parent folder themselves.
    path = (folder / "config" / "brickfall" / "boards").string();
  }
  void TearDown() override { fs::remove_all(folder); }

  // With name and key left empty this is a board that was answered but has no registered player.
  BoardAccount account(const std::string& url, BoardAccount::Answer answer, const std::string& name = "",
                       const std::string& key = "") {
    BoardAccount a;
    a.url = url;
    a.sending = answer;
    a.name = name;
    a.key = key;
    return a;
  }

  fs::path folder;
  std::string path;
};

TEST_F(BoardAccountTest, AccountsAreKeptPerBoardInAFileOfThePlayersOwn) {
  std::string warning;
  // Nothing kept yet: the board was never asked about.
  const BoardAccount fresh = boardAccountFor(path, "https://board.example.org/", warning);
  // The slash at the end of the address is dropped, so both spellings find the same account.
  EXPECT_EQ(fresh.url, "https://board.example.org");
  EXPECT_EQ(fresh.sending, BoardAccount::Answer::Unasked);
  EXPECT_TRUE(fresh.key.empty());
  EXPECT_TRUE(warning.empty());

  const BoardAccount first = account("https://board.example.org", BoardAccount::Answer::Yes, "Zoë ada", kKey);
  const BoardAccount second = account("http://127.0.0.1:8080/b", BoardAccount::Answer::No);
  ASSERT_TRUE(saveBoardAccount(path, first, warning)) << warning;
  ASSERT_TRUE(saveBoardAccount(path, second, warning)) << warning;
  EXPECT_EQ(modeOf(path), 0600u);
  // The exact text pins the format: address, answer, then key and name only when there are any.
  // The name comes last because it may hold spaces, as "Zoë ada" does.
  EXPECT_EQ(readAll(path), "brickfall boards 1\n"
                           "board https://board.example.org yes " + kKey + " Zoë ada\n"
                           "board http://127.0.0.1:8080/b no\n");

  // Saving one board again replaces its line and keeps the other.
  const BoardAccount registered = account("http://127.0.0.1:8080/b", BoardAccount::Answer::Yes, "bo", kOtherKey);
  ASSERT_TRUE(saveBoardAccount(path, registered, warning)) << warning;
  const BoardAccountsFile file = readBoardAccounts(path);
  EXPECT_TRUE(file.writable);
  EXPECT_TRUE(file.warning.empty()) << file.warning;
  ASSERT_EQ(file.accounts.size(), 2u);
  // The order is checked too: the second board was saved again and still stands second, so its
  // line was replaced in place and not moved.
  EXPECT_EQ(file.accounts[0], first);
  EXPECT_EQ(file.accounts[1], registered);
  EXPECT_EQ(boardAccountFor(path, "http://127.0.0.1:8080/b//", warning), registered);
  EXPECT_TRUE(warning.empty()) << warning;
}

// A file someone else could read is made the player's alone at the next save.
TEST_F(BoardAccountTest, KeyFileIsMadePrivateWhateverItWasBefore) {
  fs::create_directories(fs::path(path).parent_path());
  writeAll(path, "brickfall boards 1\nboard http://a.example no\n");
  ::chmod(path.c_str(), 0644);
  std::string warning;
  // Saves a different board from the one in the file, so the mode has to change even though the
  // old line is kept; the count of two below shows that it was.
  ASSERT_TRUE(saveBoardAccount(path, account("http://b.example", BoardAccount::Answer::Yes, "ada", kKey), warning))
      << warning;
  EXPECT_EQ(modeOf(path), 0600u);
  EXPECT_EQ(readBoardAccounts(path).accounts.size(), 2u);
}

// A link in place of the key file is neither read nor written through, nor
// replaced; the file it leads to stays as it was.
TEST_F(BoardAccountTest, LinkedKeyFileIsRefused) {
  fs::create_directories(fs::path(path).parent_path());
  const fs::path elsewhere = folder / "elsewhere";
  const std::string original = "brickfall boards 1\nboard http://a.example yes " + kKey + " ada\n";
  writeAll(elsewhere, original);
  fs::create_symlink(elsewhere, path);

  const BoardAccountsFile file = readBoardAccounts(path);
  // A file that may not be replaced reads as not writable with no accounts, and the warning tells
  // this apart from a file that is simply not there.
  EXPECT_FALSE(file.writable);
  EXPECT_TRUE(file.accounts.empty());
  EXPECT_NE(file.warning.find("a link"), std::string::npos) << file.warning;

  std::string warning;
  EXPECT_FALSE(saveBoardAccount(path, account("http://b.example", BoardAccount::Answer::No), warning));
  EXPECT_FALSE(warning.empty());
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_EQ(readAll(elsewhere), original);
}

// Both the read and the save must return for every kind of file made here. A plain open of a FIFO
// with no writer would block, and the test would hang instead of failing.
TEST_F(BoardAccountTest, HostileKeyFilesAreLeftAlone) {
  const auto hostile = bf::testing::makeHostileFiles(folder / "hostile", 1 << 20);
  for (const auto& file : hostile) {
    SCOPED_TRACE(file.what);
    const BoardAccountsFile read = readBoardAccounts(file.path);
    EXPECT_FALSE(read.writable);
    EXPECT_FALSE(read.warning.empty());
    std::string warning;
    EXPECT_FALSE(saveBoardAccount(file.path, account("http://b.example", BoardAccount::Answer::No), warning));
    EXPECT_FALSE(warning.empty());
  }
  // The refusals alone do not prove the files survived, so the type of the FIFO and the folder and
  // the size of the large file are checked afterwards.
  EXPECT_TRUE(fs::is_fifo(folder / "hostile" / "fifo"));
  EXPECT_TRUE(fs::is_directory(folder / "hostile" / "dir"));
  EXPECT_EQ(fs::file_size(folder / "hostile" / "large"), 1u << 20);
}

// A file that cannot be read whole is never replaced: the keys in it would
// be lost. Each damage is named by its line.
TEST_F(BoardAccountTest, DamagedFilesAreNamedAndKept) {
  struct Case {
    std::string text;
    const char* named;
  };
  const Case cases[] = {
      {"", "empty file"},
      {"brickfall settings 3\n", "line 1: not a file of boards"},
      {"brickfall boards 7\nboard http://a.example no\n", "from a newer brickfall (version 7)"},
      {"brickfall boards x\n", "line 1: an unknown version"},
      // The header's rest is never said back: a NUL does not end its number.
      {std::string("brickfall boards 18\0 board http://a.example yes ", 48) + kKey + "\n", "line 1: an unknown version"},
      {"brickfall boards 1\nboard http://a.example maybe\n", "line 2: no answer"},
      {"brickfall boards 1\nboard http://a.example yes short ada\n", "line 2: a damaged key"},
      {"brickfall boards 1\nboard http://a.example yes " + kKey + "\n", "line 2: a name without a key"},
      {"brickfall boards 1\nboard http://a.example yes " + kKey + " a name far too long for it\n",
       "line 2: a name the board would not take"},
      {"brickfall boards 1\nboard http://a.example yes " + kKey + " a\x1b[2Jb\n",
       "line 2: a name the board would not take"},
      {"brickfall boards 1\nboard http://a.example no\nboard http://a.example yes\n", "line 3: a board named twice"},
      {"brickfall boards 1\nboard http://a.example/ no\n", "line 2: a board address ending in '/'"},
      {"brickfall boards 1\nplayer ada\n", "line 2: not understood: 'player ada'"},
      {"brickfall boards 1\nboard http://a.example no", "line 2: cut short"},
      {"brickfall boards 1\nboard http://a.example/" + std::string(3000, 'x') + " no\n", "line 2: too long"},
  };
  fs::create_directories(fs::path(path).parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    // The same path is rewritten for each case, so no case depends on what the one before it left.
    writeAll(path, c.text);
    const BoardAccountsFile file = readBoardAccounts(path);
    EXPECT_FALSE(file.writable);
    EXPECT_TRUE(file.accounts.empty());
    EXPECT_NE(file.warning.find(c.named), std::string::npos) << file.warning;
    // The damaged name holding an escape sequence must not bring the escape character into the
    // warning, which may be shown on a terminal.
    EXPECT_EQ(file.warning.find('\x1b'), std::string::npos);
    std::string warning;
    EXPECT_FALSE(saveBoardAccount(path, account("http://b.example", BoardAccount::Answer::No), warning));
    EXPECT_EQ(readAll(path), c.text);
    // A key is never part of what is said about a file.
    EXPECT_EQ(file.warning.find(kKey), std::string::npos);
  }
}

TEST_F(BoardAccountTest, AccountsThatCouldNotBeReadBackAreNotSaved) {
  // Each of these would break a format of one line per board with fields split by spaces, or a
  // rule the reader checks: a slash at the end, a space in the address or key, no address, a name
  // without a key, a name starting with a space or holding a line break.
  const BoardAccount bad[] = {
      account("http://a.example/", BoardAccount::Answer::No),
      account("http://a example", BoardAccount::Answer::No),
      account("", BoardAccount::Answer::No),
      account("http://a.example", BoardAccount::Answer::Yes, "ada", ""),
      account("http://a.example", BoardAccount::Answer::Yes, "ada", "key with spaces in it"),
      account("http://a.example", BoardAccount::Answer::Yes, " ada", kKey),
      account("http://a.example", BoardAccount::Answer::Yes, "line\nend", kKey),
  };
  for (const BoardAccount& a : bad) {
    SCOPED_TRACE(a.url + "|" + a.name + "|" + a.key);
    std::string warning;
    EXPECT_FALSE(saveBoardAccount(path, a, warning));
    // The refusal comes before anything is written, so not even a file with only the header is
    // left.
    EXPECT_FALSE(fs::exists(path));
  }
}

class UnsentGamesTest : public BoardAccountTest {
 protected:
  void SetUp() override {
    // The base SetUp must run first, since it sets the folder this path is built from. The games
    // folder itself is not created; the first added game has to do that.
    BoardAccountTest::SetUp();
    games = (folder / "unsent" / "board").string();
  }
  // Returns the texts in the order they are listed, so one comparison checks both order and
  // content. A game that cannot be read fails the test but still adds an entry, which keeps the
  // positions aligned.
  std::vector<std::string> journals() {
    std::vector<std::string> out;
    for (const UnsentGame& game : listUnsentGames(games)) {
      std::string text, why;
      EXPECT_TRUE(readUnsentGame(game, text, why)) << why;
      out.push_back(text);
    }
    return out;
  }
  std::string games;
};

TEST_F(UnsentGamesTest, GamesWaitOldestFirstUntilTheBoardSettlesThem) {
  std::string warning;
  // The games are added back to back, so their order must hold even when they arrive within the
  // same moment of the clock.
  for (const char* journal : {"first\n", "second\n", "third\n"}) ASSERT_TRUE(addUnsentGame(games, journal, warning));
  EXPECT_TRUE(warning.empty()) << warning;
  EXPECT_EQ(journals(), (std::vector<std::string>{"first\n", "second\n", "third\n"}));

  const std::vector<UnsentGame> listed = listUnsentGames(games);
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[1].bytes, 7u);
  EXPECT_TRUE(removeUnsentGame(games, listed[1].name));
  // Removing a game that is already gone returns false, so a caller can tell whether anything was
  // removed.
  EXPECT_FALSE(removeUnsentGame(games, listed[1].name));
  EXPECT_EQ(journals(), (std::vector<std::string>{"first\n", "third\n"}));
}

// Past the count or the size the oldest games go; one larger than any board
// takes is never kept.
TEST_F(UnsentGamesTest, FolderStaysWithinItsBounds) {
  std::string warning;
  // At most 3 games and 100 bytes together. The fourth small game breaks the count, so g1 alone is
  // dropped.
  const UnsentLimits limits{3, 100};
  for (const char* journal : {"g1\n", "g2\n", "g3\n", "g4\n"}) ASSERT_TRUE(addUnsentGame(games, journal, warning, limits));
  EXPECT_EQ(journals(), (std::vector<std::string>{"g2\n", "g3\n", "g4\n"}));
  EXPECT_NE(warning.find("1 game waiting longest to be sent dropped"), std::string::npos) << warning;

  warning.clear();
  // This game is 98 bytes and the three waiting take 3 each, 107 in all. Dropping one leaves 104
  // and dropping two leaves 101, so all three must go before it fits.
  ASSERT_TRUE(addUnsentGame(games, std::string(97, 'b') + "\n", warning, limits));
  EXPECT_EQ(journals(), (std::vector<std::string>{std::string(97, 'b') + "\n"}));
  EXPECT_NE(warning.find("3 games"), std::string::npos) << warning;

  warning.clear();
  // 101 bytes cannot fit even in an empty folder, so the game is refused outright and the waiting
  // one is not dropped for it. The next call gets the same refusal from the board's own maximum,
  // with the default limits.
  EXPECT_FALSE(addUnsentGame(games, std::string(101, 'c'), warning, limits));
  EXPECT_FALSE(warning.empty());
  EXPECT_FALSE(addUnsentGame(games, std::string(kBoardJournalMax + 1, 'c'), warning));
  EXPECT_EQ(listUnsentGames(games).size(), 1u);
}

// Only the game's own files count: other files, links, folders and names
// that are not its own are neither listed nor removed.
TEST_F(UnsentGamesTest, OnlyItsOwnFilesAreListedOrRemoved) {
  std::string warning;
  ASSERT_TRUE(addUnsentGame(games, "mine\n", warning));
  const std::string own = listUnsentGames(games).at(0).name;
  writeAll(fs::path(games) / "notes.txt", "keep");
  writeAll(folder / "outside.rec", "outside");
  // This link and the folder and FIFO after it bear names of the form the game uses, so a check of
  // the name alone would let them through; the type of the file has to be checked as well.
  fs::create_symlink(folder / "outside.rec", fs::path(games) / "0000000000000001-1-1.rec");
  fs::create_directories(fs::path(games) / "0000000000000002-1-1.rec");
  ::mkfifo((fs::path(games) / "0000000000000003-1-1.rec").c_str(), 0600);

  const std::vector<UnsentGame> listed = listUnsentGames(games);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, own);
  for (const std::string name : {"notes.txt", "0000000000000001-1-1.rec", "0000000000000002-1-1.rec",
                                 "0000000000000003-1-1.rec", "../outside.rec", "../../boards"})
    EXPECT_FALSE(removeUnsentGame(games, name)) << name;
  EXPECT_TRUE(fs::exists(fs::path(games) / "notes.txt"));
  EXPECT_TRUE(fs::exists(folder / "outside.rec"));

  // A game swapped for a link after it was listed is not read through it.
  fs::remove(listed[0].path);
  // The entry listed earlier still holds the old path, so the read has to check the file again
  // when it opens it and not rely on the listing.
  fs::create_symlink(folder / "outside.rec", listed[0].path);
  std::string text, why;
  EXPECT_FALSE(readUnsentGame(listed[0], text, why));
  EXPECT_TRUE(text.empty());
}

TEST_F(UnsentGamesTest, AFolderThatIsALinkIsNotUsed) {
  fs::create_directories(folder / "real");
  fs::create_directories(fs::path(games).parent_path());
  fs::create_symlink(folder / "real", games);
  std::string warning;
  EXPECT_FALSE(addUnsentGame(games, "game\n", warning));
  EXPECT_FALSE(warning.empty());
  EXPECT_TRUE(fs::is_empty(folder / "real"));
  // The file has a name the game would list, so the empty list below comes from the folder being a
  // link and not from there being nothing to find.
  writeAll(folder / "real" / "0000000000000001-1-1.rec", "x");
  EXPECT_TRUE(listUnsentGames(games).empty());
  EXPECT_FALSE(removeUnsentGame(games, "0000000000000001-1-1.rec"));
}

TEST_F(UnsentGamesTest, EachBoardHasItsFolderInThePlayersData) {
  const char* before = std::getenv("XDG_DATA_HOME");
  // The value is copied before setenv, which may invalidate the pointer from getenv. After that
  // the pointer serves only to tell a variable that was unset from one that was empty, so each is
  // restored as it was.
  const std::string saved = before ? before : "";
  ::setenv("XDG_DATA_HOME", folder.c_str(), 1);
  const std::string a = unsentGamesFolder("https://a.example");
  const std::string aSlash = unsentGamesFolder("https://a.example/");
  const std::string b = unsentGamesFolder("https://b.example");
  if (before) {
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
  // The environment is already restored here, so a failed check cannot leave the changed variable
  // to later tests.
  EXPECT_EQ(fs::path(a).parent_path(), folder / "brickfall" / "unsent");
  EXPECT_EQ(a, aSlash);
  EXPECT_NE(a, b);
}

TEST(UnsentGameSettled, OnlyAStoredOrForGoodRefusedGameIsSettled) {
  // The 4xx codes are not treated alike: 400 and 413 settle a game, while 401, 404 and 429 leave
  // it waiting, as do the server errors and 0, which is no HTTP status.
  const std::pair<long, bool> cases[] = {{0, false},   {200, true},  {202, true},  {400, true},  {401, false},
                                         {404, false}, {413, true},  {429, false}, {500, false}, {503, false}};
  for (const auto& [status, settled] : cases) EXPECT_EQ(unsentGameSettled(status), settled) << status;
}

}  // namespace
}  // namespace bf::test
