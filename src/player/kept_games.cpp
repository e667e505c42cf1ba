/*
 * Keeps the journal of each game in a score table as a file in a games folder beside that table,
 * and works out the dates, seeds and paths of daily tables. A save runs in a fixed order: keepGame
 * writes the journal and puts its name and digest in the row, addScore writes the table,
 * removeUnkeptGames deletes journals no row names, and checkKeptGames marks which rows can be
 * watched. The functions share no state but the folder layout and a name counter; the deletion
 * relies on the caller holding the table's lock.
 */
#include "player/kept_games.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "platform/journal/journal.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

// The journal reader's own bound on a file.
constexpr off_t kMaxJournalBytes = off_t(kJournalMaxFileBytes);
constexpr int kDailyDaysKept = 30;

// Derived from the table's own folder, so the main, assisted and each day's table have separate
// games folders, and cleaning up after one table cannot touch the journals of another.
std::string gamesFolder(const std::string& tablePath) {
  return (fs::path(tablePath).parent_path() / "games").string();
}

// A name no other game of this folder has: the local time, the process and a count.
std::string newGameName() {
  // Tells apart names made by one process within the same second; the process number does that
  // between two running games.
  static std::atomic<int> count{0};
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return std::string(stamp) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++count);
}

bool allDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

// Stricter than validGameName because a match lets removeUnkeptGames delete the file. In
// 20240131-235959-4711-1 the dashes at 8 and 15 are fixed and the rest, "4711-1", is split at its
// first dash; a further dash fails the digit test. The shortest name is 16 characters plus "1-1",
// hence 19.
bool isGeneratedGameName(std::string_view name) {
  // As newGameName makes them: YYYYMMDD-HHMMSS-PID-COUNT.
  if (name.size() < 19 || name.size() > 64 || name[8] != '-' || name[15] != '-') return false;
  if (!allDigits(name.substr(0, 8)) || !allDigits(name.substr(9, 6))) return false;
  const std::string_view rest = name.substr(16);
  const size_t dash = rest.find('-');
  return dash != std::string_view::npos && allDigits(rest.substr(0, dash)) && allDigits(rest.substr(dash + 1));
}

bool isKeptGameFileName(std::string_view file) {
  // A journal, "<name>.rec".
  if (file.ends_with(".rec")) return isGeneratedGameName(file.substr(0, file.size() - 4));
  // The safe writer's temporary file of one, ".<name>.rec." and six letters or digits.
  if (file.size() < 12 || file[0] != '.') return false;
  // The minimum of 12 is the leading dot, ".rec" and these seven characters, so the subtractions
  // here and below cannot wrap.
  const std::string_view suffix = file.substr(file.size() - 7);
  if (suffix[0] != '.' ||
      !std::all_of(suffix.begin() + 1, suffix.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    return false;
  // Dropping the leading dot and the seven-character suffix is eight characters less:
  // ".<name>.rec.Ab12Cd" leaves "<name>.rec".
  const std::string_view journal = file.substr(1, file.size() - 8);
  return journal.ends_with(".rec") && isGeneratedGameName(journal.substr(0, journal.size() - 4));
}

namespace {

// Whether the file at `path` is a whole journal as far as its two ends tell:
// "" when it is, else what is wrong. Reads at most a few kilobytes, and
// nothing from a FIFO or a device.
std::string journalProblem(const std::string& path) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOFOLLOW makes a link
  // count as one that cannot be opened. The type and size are then taken from the open descriptor,
  // so they belong to the file that is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno == ENOENT ? "is missing" : "cannot be opened";
  struct stat st {};
  std::string problem;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    problem = "is not a regular file";
  } else if (st.st_size > kMaxJournalBytes) {
    problem = "is too large";
  } else {
    char head[18] = {};
    char tail[256] = {};
    // A file shorter than the buffer is read from its start; otherwise a negative offset would
    // make pread fail.
    const off_t tailSize = std::min<off_t>(st.st_size, off_t(sizeof tail));
    if (::pread(fd, head, sizeof head, 0) != ssize_t(sizeof head) ||
        std::string(head, sizeof head) != "brickfall-journal ") {
      problem = "is damaged (not a journal)";
    } else if (::pread(fd, tail, size_t(tailSize), st.st_size - tailSize) != ssize_t(tailSize)) {
      problem = "cannot be read";
    } else {
      std::string last(tail, size_t(tailSize));
      if (last.empty() || last.back() != '\n') {
        problem = "is damaged (cut short)";
      } else {
        // Without its final newline, the text after the newline before it is the last line:
        // "...\nend 5\n" gives "end 5". A journal whose writing stopped early lacks that closing
        // line.
        last.pop_back();
        last = last.substr(last.rfind('\n') == std::string::npos ? 0 : last.rfind('\n') + 1);
        if (last.rfind("end ", 0) != 0) problem = "is damaged (cut short)";
      }
    }
  }
  ::close(fd);
  return problem;
}

// Needs a date that passed validDate, since substr throws on a shorter string. A sys_days value
// lets days be subtracted across month and year ends.
std::chrono::sys_days dayOf(const std::string& date) {
  using namespace std::chrono;
  const int y = std::atoi(date.substr(0, 4).c_str());
  const unsigned m = unsigned(std::atoi(date.substr(5, 2).c_str()));
  const unsigned d = unsigned(std::atoi(date.substr(8, 2).c_str()));
  return sys_days(year_month_day(year(y), month(m), day(d)));
}

std::string dailyRoot() {
  const std::string scores = defaultScoresPath();
  if (scores.empty()) return "";
  return (fs::path(scores).parent_path() / "daily").string();
}

}  // namespace

// A 64-bit FNV-1a hash of the whole file as 16 zero-padded lower-case hex digits, the form
// ScoreTable::parse accepts, or "" when the file cannot be read in full. Rows store the result, so
// a changed hash would make existing rows fail checkKeptGames.
std::string journalFileDigest(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return "";
  struct stat st {};
  uint64_t hash = 0xcbf29ce484222325ull;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxJournalBytes;
  off_t total = 0;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Zero bytes is the end of the file and a success; a negative result is a read error and
      // gives no digest.
      ok = got == 0;
      break;
    }
    total += got;
    // The bound holds while reading too: a file that grows is refused.
    if (total > kMaxJournalBytes) ok = false;
    for (ssize_t i = 0; i < got; ++i) hash = (hash ^ uint8_t(buffer[i])) * 0x100000001b3ull;
  }
  ::close(fd);
  if (!ok) return "";
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// Applied to names read from a score file before they become paths. With no slash or dot allowed,
// keptGamePath cannot lead out of the games folder.
bool validGameName(const std::string& name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

std::string keptGamePath(const std::string& tablePath, const std::string& name) {
  return gamesFolder(tablePath) + "/" + name + ".rec";
}

void keepGame(const std::string& tablePath, ScoreEntry& entry, const FileContent& journal,
              std::string& warning) {
  const std::string name = newGameName();
  const std::string path = keptGamePath(tablePath, name);
  std::error_code ec;
  fs::create_directories(gamesFolder(tablePath), ec);
  std::string why;
  if (!ec && writeFileSafely(path, journal, &why)) {
    // The row gets its name only after the write succeeded, and the digest is taken from the file
    // as it stands on disk. On failure both fields are emptied, so the row stays in the table
    // without a game.
    entry.game = name;
    entry.journalDigest = journalFileDigest(path);
    return;
  }
  entry.game.clear();
  entry.journalDigest.clear();
  const std::string line = "brickfall: cannot keep the game's journal " +
                           (ec ? shownText(gamesFolder(tablePath), kPathShownMax) + ": " + ec.message() : why) +
                           "; its row in the table cannot be watched";
  warning = warning.empty() ? line : warning + "\n" + line;
}

void removeUnkeptGames(const std::string& tablePath, const ScoreTable& table) {
  // Holds only finished journal names, so a leftover temporary file never matches and is deleted
  // too. That is why this must not run while another save is writing a journal here.
  std::set<std::string> named;
  for (const ScoreEntry& e : table.entries())
    if (!e.game.empty()) named.insert(e.game + ".rec");
  // The folder itself, never a link to one: a games/ that is a link may lead
  // to the player's own files, and nothing is removed through it.
  const int folder = ::open(gamesFolder(tablePath).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  // On success the stream owns the descriptor and closedir closes it; it stays usable for fstatat
  // and unlinkat until then.
  DIR* dir = ::fdopendir(folder);
  if (dir == nullptr) {
    ::close(folder);
    return;
  }
  while (const dirent* file = ::readdir(dir)) {
    const std::string name = file->d_name;
    // Only what the game writes there: journals under the names it gives
    // them, and the safe writer's temporary files of those.
    if (!isKeptGameFileName(name) || named.count(name) != 0) continue;
    struct stat info {};
    if (::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    ::unlinkat(folder, name.c_str(), 0);
  }
  ::closedir(dir);
}

void checkKeptGames(const std::string& tablePath, ScoreTable& table, std::string& warning) {
  auto& entries = table.entries();
  for (size_t i = 0; i < entries.size(); ++i) {
    ScoreEntry& e = entries[i];
    e.watchable = false;
    if (e.game.empty() || tablePath.empty()) continue;
    const std::string path = keptGamePath(tablePath, e.game);
    std::string problem = journalProblem(path);
    // The cheap look at both ends comes first, and the whole file is hashed only if that passes. A
    // row without a digest, as from a version 2 table, is judged by the ends alone.
    if (problem.empty() && !e.journalDigest.empty() && journalFileDigest(path) != e.journalDigest)
      problem = "is not the game this row was kept with";
    e.watchable = problem.empty();
    e.watchProblem = problem.empty() ? "" : "its journal " + problem;
    if (e.watchable) continue;
    const std::string line = "brickfall: row " + std::to_string(i + 1) + " of " +
                             shownText(tablePath, kPathShownMax) + " cannot be watched: its journal " +
                             shownText(path, kPathShownMax) + " " + problem;
    warning = warning.empty() ? line : warning + "\n" + line;
  }
}

// UTC gives the same date in every time zone at a given moment, unlike the local time in
// newGameName.
std::string utcDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &utc);
  return buffer;
}

bool validDate(const std::string& date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (date[i] < '0' || date[i] > '9') return false;
  using namespace std::chrono;
  // The digits are checked by now; ok() refuses days the calendar lacks, such as 2023-02-29.
  const year_month_day ymd(year(std::atoi(date.substr(0, 4).c_str())),
                           month(unsigned(std::atoi(date.substr(5, 2).c_str()))),
                           day(unsigned(std::atoi(date.substr(8, 2).c_str()))));
  return ymd.ok() && int(ymd.year()) >= 1970;
}

// Reads the date as one number: 2024-03-07 gives 20240000 + 300 + 7 = 20240307. The date must
// already be valid.
int64_t dailySeed(const std::string& date) {
  return int64_t(std::atoi(date.substr(0, 4).c_str())) * 10000 +
         std::atoi(date.substr(5, 2).c_str()) * 100 + std::atoi(date.substr(8, 2).c_str());
}

std::string dailyScoresPath(const std::string& date) {
  const std::string root = dailyRoot();
  return root.empty() ? "" : root + "/" + date + "/scores";
}

void pruneDailyTables(const std::string& today) {
  const std::string root = dailyRoot();
  if (root.empty() || !validDate(today)) return;
  std::error_code ec;
  fs::directory_iterator it(root, ec);
  if (ec) return;
  // The day folders (never links to one), by date.
  std::vector<std::pair<std::string, fs::path>> days;
  for (const fs::directory_entry& folder : it) {
    const std::string name = folder.path().filename().string();
    if (validDate(name) && !folder.is_symlink(ec) && folder.is_directory(ec)) days.emplace_back(name, folder.path());
  }
  // The 30 days are counted back from today, but never from later than the
  // day after the newest earlier day that has a folder: on a clock set years
  // ahead (and with today's folder made under it) the days a player has stay.
  std::string newest;
  // Comparing as text works because validDate fixes the width, with the year first.
  for (const auto& [day, path] : days)
    if (day < today && day > newest) newest = day;
  if (newest.empty()) return;
  // With today 2024-03-31 and newest 2024-03-30, the count starts at 03-31 and the oldest day kept
  // is 03-01, so 02-29 goes. With today 2030-01-01 it still starts at 2024-03-31.
  const auto from = std::min(dayOf(today), dayOf(newest) + std::chrono::days(1));
  const auto oldestKept = from - std::chrono::days(kDailyDaysKept);
  for (const auto& [day, path] : days)
    if (dayOf(day) < oldestKept) fs::remove_all(path, ec);
}

// True for one caller per date, as the "played" file stays in the day's folder until
// pruneDailyTables removes it. A failure to create it also gives false.
bool claimFirstDailyGame(const std::string& date) {
  const std::string table = dailyScoresPath(date);
  if (table.empty()) return false;
  const std::string mark = (fs::path(table).parent_path() / "played").string();
  std::error_code ec;
  fs::create_directories(fs::path(table).parent_path(), ec);
  if (ec) return false;
  // O_EXCL: of two games started at once, one is the first.
  const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// The date test comes first, so a daily game whose day has passed gets no table even when
// assisted. Any assist other than 100 then goes to the assisted table, daily games included.
std::string tableForGame(const std::string& dailyDate, const std::string& today, int assist) {
  if (!dailyDate.empty() && dailyDate != today) return "";
  if (assist != 100) return assistedScoresPath();
  return dailyDate.empty() ? defaultScoresPath() : dailyScoresPath(dailyDate);
}

}  // namespace bf
