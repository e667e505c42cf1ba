/*
 * Keeps two things on disk for the player: a text file of board accounts, and a folder per board
 * of game journals waiting to be sent. Accounts are written by boardAccountsText and read by
 * parseAccounts, and accountProblem checks them on both ways, so a saved line can be read back. A
 * save reads the file anew, changes one account and writes the whole text. Waiting games are known
 * by file name: newUnsentName makes the names, isUnsentName must accept one before it is listed or
 * removed, and their sort order decides which game is dropped first. Between calls only the name
 * counter stays in memory.
 */
#include "player/board_account.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/board/board_client.h"
#include "platform/bounded_read.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"
#include "player/high_scores.h"

namespace bf {

namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "brickfall boards ";
constexpr int kVersion = 1;
constexpr size_t kMaxAccountsBytes = 256 * 1024;
constexpr size_t kMaxUrl = 2000;
// Room beside the longest URL for the word "board", the answer, the key and the name: 2000 + 400 =
// 2400.
constexpr size_t kMaxLine = kMaxUrl + 400;
// Temporary files of ours older than this were left by a save that was killed.
constexpr time_t kStaleSeconds = 60;

std::string withoutTrailingSlashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

// A URL as a board line may hold it: no spaces or controls, not too long.
bool storableUrl(std::string_view url) {
  if (url.empty() || url.size() > kMaxUrl) return false;
  // A space would split the URL into two words when the line is read back. The cast keeps bytes
  // from 0x80 up, negative where char is signed, from counting as controls.
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

// The words here and in answerOf must stay the same, or a saved file no longer parses.
const char* answerWord(BoardAccount::Answer answer) {
  switch (answer) {
    case BoardAccount::Answer::Yes:
      return "yes";
    case BoardAccount::Answer::No:
      return "no";
    case BoardAccount::Answer::Unasked:
      break;
  }
  return "unasked";
}

std::optional<BoardAccount::Answer> answerOf(std::string_view word) {
  if (word == "yes") return BoardAccount::Answer::Yes;
  if (word == "no") return BoardAccount::Answer::No;
  if (word == "unasked") return BoardAccount::Answer::Unasked;
  return std::nullopt;
}

// "" when the account can be written and read back, else what is wrong.
std::string accountProblem(const BoardAccount& account) {
  // This check comes first because it refuses an empty URL, on which back() in the next one would
  // be undefined.
  if (!storableUrl(account.url)) return "a bad board address";
  if (account.url.back() == '/') return "a board address ending in '/'";
  // A line holds both key and name or neither, so half a pair could not be read back as it was.
  if (account.name.empty() != account.key.empty()) return "a name without a key or a key without a name";
  if (!account.key.empty() && !validBoardKey(account.key)) return "a damaged key";
  if (!account.name.empty() &&
      (!validBoardName(account.name) || account.name.front() == ' ' || account.name.back() == ' '))
    return "a name the board would not take";
  return "";
}

}  // namespace

std::string boardAccountsText(const std::vector<BoardAccount>& accounts) {
  std::string text = kHeader + std::to_string(kVersion) + "\n";
  for (const BoardAccount& a : accounts) {
    text += "board " + a.url + " " + answerWord(a.sending);
    if (!a.key.empty()) text += " " + a.key + " " + a.name;
    text += "\n";
  }
  return text;
}

namespace {

// The next space-separated word of `rest`, taken off it.
std::string_view nextWord(std::string_view& rest) {
  // Exactly one space is taken with the word, so two in a row give an empty word next. From "yes k
  // Zoë ada" it returns "yes" and leaves "k Zoë ada"; without a space the whole text is the word
  // and nothing is left.
  const size_t space = rest.find(' ');
  const std::string_view word = rest.substr(0, space);
  rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
  return word;
}

// Reads the text of a file; false with `error` naming the line at fault.
bool parseAccounts(std::string_view text, std::vector<BoardAccount>& accounts, std::string& error,
                   bool& newer) {
  LineReader reader;
  reader.openText(text, kMaxAccountsBytes);
  std::string_view line;
  int number = 0;
  // Captures `number` by reference, so the message names the line being read when it is called. It
  // returns false so that callers can write `return fail(...)`.
  const auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    return false;
  };
  for (;;) {
    const LineReader::Result result = reader.next(line, kMaxLine);
    if (result == LineReader::Result::End) break;
    ++number;
    if (result == LineReader::Result::LineTooLong) return fail("too long");
    if (result == LineReader::Result::CutShort) return fail("cut short");
    if (result != LineReader::Result::Line) return fail("cannot be read");
    // Lets a file with CRLF line ends be read; otherwise the '\r' would end up in the last word or
    // the name.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) {
      if (!line.starts_with(kHeader)) return fail("not a file of boards");
      const std::string version(line.substr(std::strlen(kHeader)));
      // Compared as text, so only "1" passes. "2" goes on to be reported as newer, while "01",
      // "+2" and "2x" are unknown versions.
      if (version == std::to_string(kVersion)) continue;
      // A number alone, all of the line's rest (an embedded NUL is no end),
      // said back as the number read: the line's bytes are never repeated.
      char* end = nullptr;
      // strtol sets errno on overflow but never clears it, so an old ERANGE would otherwise make a
      // good number look bad.
      errno = 0;
      const long n = std::strtol(version.c_str(), &end, 10);
      // The digit test comes first because strtol itself would skip leading blanks or a sign.
      newer = !version.empty() && std::isdigit(static_cast<unsigned char>(version[0])) &&
              end == version.c_str() + version.size() && errno == 0 && n > kVersion;
      return fail(newer ? "from a newer brickfall (version " + std::to_string(n) + ")" : "an unknown version");
    }
    if (line.empty()) continue;
    std::string_view rest = line;
    if (nextWord(rest) != "board") return fail("not understood: " + quotedText(line));
    BoardAccount account;
    account.url = std::string(nextWord(rest));
    const std::optional<BoardAccount::Answer> answer = answerOf(nextWord(rest));
    if (!answer) return fail("no answer (yes, no or unasked)");
    account.sending = *answer;
    // The name is the rest of the line after the key, not one word, so it may have spaces inside.
    // A key with no name after it is refused by accountProblem below.
    if (!rest.empty()) {
      account.key = std::string(nextWord(rest));
      account.name = std::string(rest);
    }
    if (const std::string problem = accountProblem(account); !problem.empty()) return fail(problem);
    // A second line for one URL would be ambiguous: lookups and saves use the first match, so the
    // other would linger unseen.
    const bool twice = std::any_of(accounts.begin(), accounts.end(),
                                   [&](const BoardAccount& a) { return a.url == account.url; });
    if (twice) return fail("a board named twice");
    accounts.push_back(std::move(account));
  }
  // Only a text without any line gets here with 0; a header alone is a valid file of no accounts.
  if (number == 0) return fail("empty file");
  return true;
}

}  // namespace

bool parseBoardAccounts(std::string_view text, std::vector<BoardAccount>& accounts, std::string& error) {
  accounts.clear();
  bool newer = false;
  if (parseAccounts(text, accounts, error, newer)) return true;
  // Lines before the faulty one have been added by now; the caller must not take them for the
  // whole file.
  accounts.clear();
  return false;
}

std::string defaultBoardAccountsPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts. An empty or relative XDG_CONFIG_HOME falls through to HOME, so
  // the file never depends on the working directory.
  if (configHome && configHome[0] == '/') return std::string(configHome) + "/brickfall/boards";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/brickfall/boards";
  return "";
}

BoardAccountsFile readBoardAccounts(const std::string& path) {
  BoardAccountsFile file;
  if (path.empty()) {
    // No path is no fault worth a warning here; saveBoardAccount tests for it first and gives its
    // own message.
    file.writable = false;
    return file;
  }
  const std::string shown = shownText(path, kPathShownMax);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A missing file stays writable, which lets the first save create it. Other errors, such as a
    // folder that may not be entered, do not prove it missing, so they block saving.
    if (errno == ENOENT) return file;
    file.writable = false;
    file.warning = "brickfall: the boards file " + shown + " cannot be read (" + std::strerror(errno) + ")";
    return file;
  }
  // A link could lead anywhere; the file holding keys is the file itself.
  std::string text, why;
  if (S_ISLNK(info.st_mode)) {
    why = "a link, not a file";
  } else if (readFileBounded(path, kMaxAccountsBytes, text, why)) {
    bool newer = false;
    if (parseAccounts(text, file.accounts, why, newer)) return file;
    // Drops the accounts read before the fault, so no caller sees part of a file as if it were
    // all.
    file.accounts.clear();
    why = (newer ? "" : "damaged, ") + why;
  }
  file.writable = false;
  file.warning = "brickfall: the boards file " + shown + " cannot be read (" + why +
                 "); it is left as it is and no board's key is saved";
  // The reason may quote a line of the file, so the finished message goes through shownText as
  // well as the path.
  file.warning = shownText(file.warning, kMessageShownMax);
  return file;
}

BoardAccount boardAccountFor(const std::string& path, std::string_view url, std::string& warning) {
  const std::string wanted = withoutTrailingSlashes(url);
  BoardAccountsFile file = readBoardAccounts(path);
  // `warning` is left alone when there is none, so a message already in it stays. With an
  // unreadable file the list is empty and the caller gets a fresh account.
  if (!file.warning.empty()) warning = file.warning;
  for (BoardAccount& account : file.accounts)
    if (account.url == wanted) return std::move(account);
  BoardAccount fresh;
  fresh.url = wanted;
  return fresh;
}

bool saveBoardAccount(const std::string& path, const BoardAccount& account, std::string& warning) {
  if (path.empty()) {
    warning = "brickfall: no folder for the boards file is known (HOME is not set)";
    return false;
  }
  // One bad line makes parseAccounts refuse the whole file, and later saves would then be refused
  // too, so a bad account must not reach it.
  if (const std::string problem = accountProblem(account); !problem.empty()) {
    warning = "brickfall: a board's account not saved: " + problem;
    return false;
  }
  BoardAccountsFile file = readBoardAccounts(path);
  if (!file.writable) {
    warning = file.warning;
    return false;
  }
  // Replacing in place keeps the order of the lines; a board not yet in the file goes to the end.
  const auto same = std::find_if(file.accounts.begin(), file.accounts.end(),
                                 [&](const BoardAccount& a) { return a.url == account.url; });
  if (same != file.accounts.end()) {
    *same = account;
  } else {
    file.accounts.push_back(account);
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string text = boardAccountsText(file.accounts);
  // The keys are the player's alone: the new file is made 0600 before a byte
  // of it is written (whatever mode an older one had).
  const FileContent write = [&text](std::FILE* out) {
    return ::fchmod(::fileno(out), 0600) == 0 && std::fwrite(text.data(), 1, text.size(), out) == text.size();
  };
  // A link put there since it was read is not followed.
  struct stat info {};
  std::string error;
  // When lstat fails because no file is there yet, `error` stays empty and a first save goes
  // ahead.
  if (!ec && ::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) error = "not a regular file";
  // The order matters: writeFileSafely runs only when the folder is there and the path holds
  // nothing but a regular file.
  if (ec || !error.empty() || !writeFileSafely(path, write, &error)) {
    warning = "brickfall: cannot save the boards file: " +
              shownText(ec ? path + ": " + ec.message() : error.empty() ? path : error, kPathShownMax);
    return false;
  }
  return true;
}

// The games waiting to be sent ---------------------------------------------------

namespace {

// Names addUnsentGame gives: 16 digits of UTC microseconds, the process, a
// count; so names sort oldest first.
bool isUnsentName(std::string_view name) {
  if (!name.ends_with(".rec")) return false;
  name.remove_suffix(4);
  // The shortest name has 16 digits, a dash, a digit, a dash and a digit, 20 in all; the length
  // test also makes name[16] and substr(17) valid. "1700000000000000-42-1.rec" passes with 21
  // before the ending.
  if (name.size() < 20 || name.size() > 64 || name[16] != '-') return false;
  const auto digits = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(name.substr(0, 16))) return false;
  const std::string_view rest = name.substr(17);
  const size_t dash = rest.find('-');
  // Both parts must be all digits, so a third dash, a '/' or ".." is refused and no accepted name
  // can lead out of the folder.
  return dash != std::string_view::npos && digits(rest.substr(0, dash)) && digits(rest.substr(dash + 1));
}

// The safe writer's temporary file of one of ours: "." + name + "." and six letters or digits.
bool isUnsentTemporary(std::string_view file) {
  // The size test keeps the subtractions below from wrapping. In
  // ".1700000000000000-42-1.rec.aB3x9Z" the last 7 characters are the suffix, and size - 8 from
  // index 1 is the name.
  if (file.size() < 9 || file[0] != '.') return false;
  const std::string_view suffix = file.substr(file.size() - 7);
  return suffix[0] == '.' &&
         std::all_of(suffix.begin() + 1, suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
         isUnsentName(file.substr(1, file.size() - 8));
}

std::string newUnsentName() {
  static std::atomic<int> count{0};
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::system_clock::now().time_since_epoch())
                          .count();
  char name[64];
  // Zero padding to 16 digits makes text order the order of time. The process number separates two
  // programs, and the count two names made within one microsecond.
  std::snprintf(name, sizeof name, "%016lld-%d-%d.rec", static_cast<long long>(micros), int(::getpid()),
                ++count);
  return name;
}

// The 64-bit FNV-1a hash. Its results name folders on disk, so it must give the same value in
// every run and build; a change would leave waiting games in folders no longer looked in. The cast
// stops a byte above 0x7f from being sign-extended.
uint64_t fnv1a(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (char c : text) hash = (hash ^ uint8_t(c)) * 0x100000001b3ull;
  return hash;
}

// The folder itself, never a link to one (nothing is written or removed
// through a link); -1 when it is missing or is none.
int openFolder(const std::string& folder) {
  // The caller owns the descriptor and must close it or hand it to fdopendir.
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

void appendLine(std::string& warning, const std::string& line) {
  warning = warning.empty() ? line : warning + "\n" + line;
}

}  // namespace

std::string unsentGamesFolder(std::string_view boardUrl) {
  const std::string scores = defaultScoresPath();
  if (scores.empty()) return "";
  char digest[17];
  // A URL holds slashes and cannot be a folder name itself, so its hash stands for it: 16 hex
  // digits, and the 17th char for the ending NUL.
  std::snprintf(digest, sizeof digest, "%016llx",
                static_cast<unsigned long long>(fnv1a(withoutTrailingSlashes(boardUrl))));
  return (fs::path(scores).parent_path() / "unsent" / digest).string();
}

std::vector<UnsentGame> listUnsentGames(const std::string& folder) {
  std::vector<UnsentGame> games;
  const int fd = openFolder(folder);
  if (fd < 0) return games;
  // On success the stream owns `fd`, and closedir closes it too; only a failed fdopendir leaves it
  // to be closed by hand. Until closedir it still serves fstatat.
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    ::close(fd);
    return games;
  }
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!isUnsentName(name)) continue;
    struct stat info {};
    if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    games.push_back({name, folder + "/" + name, uint64_t(std::max<off_t>(info.st_size, 0))});
  }
  ::closedir(dir);
  // readdir gives no set order, and addUnsentGame relies on the oldest coming first.
  std::sort(games.begin(), games.end(), [](const UnsentGame& a, const UnsentGame& b) { return a.name < b.name; });
  return games;
}

bool readUnsentGame(const UnsentGame& game, std::string& journal, std::string& why) {
  journal.clear();
  struct stat info {};
  // Looked at again because the listing may be old: the file may have gone or been replaced since.
  if (::lstat(game.path.c_str(), &info) != 0) {
    why = std::strerror(errno);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    why = "a link, not a file";
    return false;
  }
  return readFileBounded(game.path, kBoardJournalMax, journal, why);
}

bool removeUnsentGame(const std::string& folder, const std::string& name) {
  // Checked before the name is used, so a caller cannot have another file of the folder removed,
  // or one outside it.
  if (!isUnsentName(name)) return false;
  const int fd = openFolder(folder);
  if (fd < 0) return false;
  struct stat info {};
  // Both calls go through the open folder, so the file checked and the file removed are in the
  // same folder even if its path is changed meanwhile.
  const bool removed = ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
                       ::unlinkat(fd, name.c_str(), 0) == 0;
  // Puts the removal itself on disk; after a power cut a game already settled could otherwise be
  // back and be sent again.
  if (removed) ::fsync(fd);
  ::close(fd);
  return removed;
}

bool addUnsentGame(const std::string& folder, std::string_view journal, std::string& warning,
                   const UnsentLimits& limits, std::string* keptName) {
  const std::string shown = shownText(folder, kPathShownMax);
  if (folder.empty()) {
    appendLine(warning, "brickfall: no folder for games waiting to be sent is known (HOME is not set)");
    return false;
  }
  // A journal over the limits would not fit even in an empty folder, so it is refused before any
  // older game is dropped for it.
  if (journal.size() > kBoardJournalMax || journal.size() > limits.bytes || limits.games == 0) {
    appendLine(warning, "brickfall: the game is too large to be sent to a board; it is not kept for sending");
    return false;
  }
  std::error_code ec;
  fs::create_directories(folder, ec);
  const int fd = openFolder(folder);
  if (ec || fd < 0) {
    appendLine(warning, "brickfall: cannot keep the game for sending: " + shown + " " +
                            (ec ? ec.message() : "is not a folder of its own"));
    if (fd >= 0) ::close(fd);
    return false;
  }
  // What a killed save left behind.
  if (DIR* dir = ::opendir(folder.c_str())) {
    // A younger temporary file may belong to a save still running in another process. One exactly
    // 60 seconds old stays, one of 61 goes, and one dated in the future stays.
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info {};
      if (!isUnsentTemporary(entry->d_name) || ::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
          !S_ISREG(info.st_mode) || now - info.st_mtime <= kStaleSeconds)
        continue;
      ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(dir);
  }
  ::close(fd);
  // Room for one more, the oldest going first.
  std::vector<UnsentGame> games = listUnsentGames(folder);
  uint64_t total = 0;
  for (const UnsentGame& game : games) total += game.bytes;
  size_t dropped = 0;
  for (const UnsentGame& game : games) {
    // Both limits must hold with the new game counted in. With 50 games and a limit of 50, 50 < 50
    // fails and one is dropped, then 49 < 50 passes; the bytes may ask for more to go.
    if (games.size() - dropped < limits.games && total + journal.size() <= limits.bytes) break;
    if (removeUnsentGame(folder, game.name)) total -= game.bytes;
    ++dropped;
  }
  if (dropped > 0)
    appendLine(warning, "brickfall: " + std::to_string(dropped) + (dropped == 1 ? " game" : " games") +
                            " waiting longest to be sent dropped to make room in " + shown);
  std::string error;
  const std::string name = newUnsentName();
  if (!writeFileSafely(folder + "/" + name, journal, &error)) {
    appendLine(warning, "brickfall: cannot keep the game for sending: " + error);
    return false;
  }
  // Set only once the file is written, so on failure the caller's string is unchanged.
  if (keptName) *keptName = name;
  return true;
}

bool unsentGameSettled(long httpStatus) {
  // A status not named here counts as unsettled, which costs another try instead of the game.
  return httpStatus == 200 || httpStatus == 202 || httpStatus == 400 || httpStatus == 413;
}

}  // namespace bf
