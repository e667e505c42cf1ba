#include "player/high_scores.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/bounded_read.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"
#include "platform/stop_signals.h"
#include "player/kept_games.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "brickfall scores 3";
constexpr const char* kHeaderVersion2 = "brickfall scores 2";
constexpr const char* kHeaderVersion1 = "brickfall scores 1";
constexpr const char* kHeaderStart = "brickfall scores ";
constexpr int kVersion = 3;
// Ten lines of at most about 110 bytes: anything much larger is no table of ours.
constexpr size_t kMaxScoreFileBytes = 64 * 1024;
// How often a save waiting for another game's lock looks again.
constexpr int kLockPollMs = 20;
// Names tried for a damaged table moved aside: .bad-<date>, then -2 up to this.
constexpr int kMaxAsideNames = 1000;

std::string cleanName(const std::string& name, bool dropUnsafe);

bool parseWhole(const std::string& text, long long low, long long high, long long& out) {
  if (text.empty() || text.size() > 20) return false;
  size_t i = text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (size_t j = i; j < text.size(); ++j)
    if (text[j] < '0' || text[j] > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < low || value > high) return false;
  out = value;
  return true;
}

bool plausibleDate(const std::string& date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (date[i] < '0' || date[i] > '9') return false;
  return true;
}

// 16 lower-case hex digits.
bool validJournalDigest(const std::string& digest) {
  if (digest.size() != 16) return false;
  for (char c : digest)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
  return buffer;
}

// Holds an exclusive lock on <path>.lock while it lives. The lock file is
// never replaced, so every writer locks the same file. It is opened without
// following a link (nothing is created through one) and must be a regular
// file; another holder is waited for `waitMs` at most (0: one try), and a
// stop signal ends the wait at once. Without the lock nothing is written.
class ScoreLock {
 public:
  ScoreLock(const std::string& path, int waitMs) {
    const std::string lockPath = path + ".lock";
    fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                 0644);
    if (fd_ < 0) {
      why_ = shownText(lockPath, kPathShownMax) + ": " +
             (errno == ELOOP ? std::string("a link, not a file") : std::strerror(errno));
      return;
    }
    struct stat info {};
    if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
      why_ = shownText(lockPath, kPathShownMax) + ": not a regular file";
      release();
      return;
    }
    for (int waited = 0;; waited += kLockPollMs) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        why_ = shownText(lockPath, kPathShownMax) + ": " + std::strerror(errno);
        break;
      }
      if (stopSignalled()) {
        why_ = "a stop signal came while waiting for the lock";
        break;
      }
      if (waited >= waitMs) {
        // The game's save tries again over frames for this long in all.
        busy_ = true;
        why_ = "another game held the lock " + shownText(lockPath, kPathShownMax) + " for " +
               std::to_string(kScoreLockWaitMs / 1000) + " s";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(kLockPollMs));
    }
    release();
  }
  ~ScoreLock() { release(); }
  ScoreLock(const ScoreLock&) = delete;
  ScoreLock& operator=(const ScoreLock&) = delete;

  bool held() const { return held_; }
  // Another game held it for the whole wait.
  bool busy() const { return busy_; }
  // Why the lock could not be had.
  const std::string& why() const { return why_; }

 private:
  void release() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    fd_ = -1;
  }
  int fd_ = -1;
  bool held_ = false;
  bool busy_ = false;
  std::string why_;
};

// Renames `from` to `to` unless `to` exists; false with errno EEXIST when it does.
bool renameWithoutReplacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: a new link fails when the name is taken.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// Moves a damaged table to the first free name of <path>.bad-<date>,
// <path>.bad-<date>-2, ...; the name used, or "" with `why` set.
std::string moveAside(const std::string& path, std::string& why) {
  const std::string base = path + ".bad-" + today();
  for (int n = 1; n <= kMaxAsideNames; ++n) {
    const std::string aside = n == 1 ? base : base + "-" + std::to_string(n);
    if (renameWithoutReplacing(path, aside)) return aside;
    if (errno != EEXIST) {
      why = std::strerror(errno);
      return "";
    }
  }
  why = "every name up to " + base + "-" + std::to_string(kMaxAsideNames) + " is taken";
  return "";
}

}  // namespace

int ScoreTable::placeFor(int32_t score) const {
  size_t place = 0;
  while (place < entries_.size() && entries_[place].score >= score) ++place;
  return place < kScoreTableSize ? int(place) : -1;
}

int ScoreTable::insert(ScoreEntry entry) {
  const int place = placeFor(entry.score);
  if (place < 0) return -1;
  entry.name = cleanScoreName(entry.name);
  entries_.insert(entries_.begin() + place, std::move(entry));
  if (entries_.size() > kScoreTableSize) entries_.resize(kScoreTableSize);
  return place;
}

std::string ScoreTable::toText() const {
  std::string text = std::string(kHeader) + "\n";
  for (const ScoreEntry& e : entries_) {
    text += std::to_string(e.score) + "\t" + std::to_string(e.level) + "\t" + e.date + "\t" +
            std::to_string(e.seed) + "\t" + (e.game.empty() ? "-" : e.game) + "\t" +
            std::to_string(e.gameStart) + "\t" + (e.firstOfDay ? "1" : "0") + "\t" +
            (e.journalDigest.empty() ? "-" : e.journalDigest) + "\t" + cleanScoreName(e.name) + "\n";
  }
  return text;
}

std::optional<ScoreTable> ScoreTable::parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  ScoreTable table;
  bool version1 = false, version2 = false;
  while (std::getline(in, line)) {
    ++number;
    // A table saved through an editor that ends its lines with CR LF is still ours.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      version1 = line == kHeaderVersion1;
      version2 = line == kHeaderVersion2;
      if (line != kHeader && !version1 && !version2) {
        error = "line 1: not a brickfall score table";
        return std::nullopt;
      }
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> f = splitTabs(line);
    // A version 1 row: no kept game.
    if (version1) {
      if (f.size() == 5) f.insert(f.begin() + 4, {"-", "0", "0", "-"});
      else f.clear();
    }
    // A version 2 row: its journal has no digest to check.
    if (version2) {
      if (f.size() == 8) f.insert(f.begin() + 7, "-");
      else f.clear();
    }
    long long score = 0, level = 0, seed = 0, start = 0, first = 0;
    if (f.size() != 9 || !parseWhole(f[0], 0, INT32_MAX, score) ||
        !parseWhole(f[1], 0, INT32_MAX, level) || !plausibleDate(f[2]) ||
        !parseWhole(f[3], INT64_MIN, INT64_MAX, seed) ||
        (f[4] != "-" && !validGameName(f[4])) || !parseWhole(f[5], 0, INT32_MAX, start) ||
        !parseWhole(f[6], 0, 1, first) || (f[7] != "-" && !validJournalDigest(f[7])) ||
        f[8] != cleanName(f[8], false)) {
      error = "line " + std::to_string(number) + ": not a score entry";
      return std::nullopt;
    }
    if (table.entries_.size() >= kScoreTableSize) {
      error = "line " + std::to_string(number) + ": more than ten entries";
      return std::nullopt;
    }
    if (!table.entries_.empty() && table.entries_.back().score < score) {
      error = "line " + std::to_string(number) + ": entries out of order";
      return std::nullopt;
    }
    ScoreEntry entry;
    // A name written before C1 controls and direction marks were left out
    // loses them now, so it is never shown with them.
    entry.name = cleanScoreName(f[8]);
    entry.score = int32_t(score);
    entry.level = int32_t(level);
    entry.date = f[2];
    entry.seed = int64_t(seed);
    entry.game = f[4] == "-" ? "" : f[4];
    entry.gameStart = int32_t(start);
    entry.firstOfDay = first == 1;
    entry.journalDigest = f[7] == "-" ? "" : f[7];
    table.entries_.push_back(std::move(entry));
  }
  if (number == 0) {
    error = "empty file";
    return std::nullopt;
  }
  return table;
}

namespace {

// The name's characters as the table keeps them; `dropUnsafe` also leaves out
// the C1 controls and direction marks (kept when telling whether a file
// written before they were left out is damaged).
std::string cleanName(const std::string& name, bool dropUnsafe) {
  std::string out;
  size_t characters = 0;
  for (size_t i = 0; i < name.size() && characters < kScoreNameLength;) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The length of one UTF-8 character; stray continuation bytes are dropped.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > name.size()) {
      ++i;
      continue;
    }
    bool whole = true;
    char32_t code = length == 1 ? c : c & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(name[i + k]);
      whole = whole && (next & 0xc0) == 0x80;
      code = code << 6 | (next & 0x3f);
    }
    if (!whole) {
      ++i;
      continue;
    }
    if ((length == 1 && (c < 0x20 || c == 0x7f)) || (dropUnsafe && isUnsafeCodePoint(code))) {
      i += length;
      continue;
    }
    out.append(name, i, length);
    ++characters;
    i += length;
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string cleanScoreName(const std::string& name) { return cleanName(name, true); }

std::string defaultScoresPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/brickfall/scores";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/brickfall/scores";
  return "";
}

std::string assistedScoresPath() {
  const std::string main = defaultScoresPath();
  if (main.empty()) return "";
  return (fs::path(main).parent_path() / "assisted" / "scores").string();
}

namespace {

// The version a table's first line names, 0 when it names none.
int versionOf(const std::string& text) {
  const size_t start = std::char_traits<char>::length(kHeaderStart);
  if (text.compare(0, start, kHeaderStart) != 0) return 0;
  size_t end = std::min(text.find('\n'), text.size());
  if (end > start && text[end - 1] == '\r') --end;
  long long version = 0;
  if (!parseWhole(text.substr(start, end - start), 1, 1 << 30, version))
    return 0;
  return int(version);
}

// Reads and parses. A damaged table is moved aside when `moveDamaged` (under
// the lock); what is no damage (a folder, a FIFO, a file we may not read, a
// newer version's table) stays where it is and `result.writable` turns false.
ScoreFileResult readUnlocked(const std::string& path, bool moveDamaged) {
  ScoreFileResult result;
  const std::string shownPath = shownText(path, kPathShownMax);
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 && errno == ENOENT) return result;
  std::string text, why;
  if (!readFileBounded(path, kMaxScoreFileBytes, text, why)) {
    if (info.st_mode != 0 && S_ISREG(info.st_mode) && info.st_size > off_t(kMaxScoreFileBytes)) {
      why = "larger than any table (" + why + ")";
    } else {
      result.writable = false;
      result.warning = "brickfall: the score table " + shownPath + " cannot be read (" + why +
                       "); it is left as it is and scores are not saved";
      return result;
    }
  }
  std::string error = why;
  std::optional<ScoreTable> table;
  if (error.empty()) {
    if (const int version = versionOf(text); version > kVersion) {
      result.writable = false;
      result.warning = "brickfall: the score table " + shownPath + " is from a newer brickfall (version " +
                       std::to_string(version) + "); it is left as it is and scores are not saved";
      return result;
    }
    table = ScoreTable::parse(text, error);
  }
  if (table) {
    result.table = *table;
    return result;
  }
  if (!moveDamaged) {
    result.writable = false;
    result.warning = "brickfall: the score table " + shownPath + " is damaged (" + error + ")";
    return result;
  }
  std::string failed;
  const std::string aside = moveAside(path, failed);
  result.writable = !aside.empty();
  result.warning = "brickfall: the score table " + shownPath + " is damaged (" + error + ")" +
                   (aside.empty() ? "; it could not be moved aside: " + failed + "; scores are not saved"
                                  : "; moved aside to " + shownText(aside, kPathShownMax) +
                                        ", a fresh table begins");
  return result;
}

}  // namespace

ScoreFileResult readScores(const std::string& path, int lockWaitMs) {
  if (path.empty()) return {};
  // A new player has no table and no folder for it yet: nothing to read,
  // nothing to lock, nothing to say.
  std::error_code ec;
  if (!fs::exists(fs::path(path).parent_path(), ec) && !ec) return {};
  ScoreLock lock(path, lockWaitMs);
  // Without the lock the table is still read (it is only ever replaced
  // whole), but a damaged one is left for a game that holds the lock. A
  // reader that would not wait says nothing of another game saving.
  ScoreFileResult result = readUnlocked(path, lock.held());
  if (!lock.held() && result.warning.empty() && !(lock.busy() && lockWaitMs == 0))
    result.warning = "brickfall: cannot lock the score table (" + lock.why() + ")";
  checkKeptGames(path, result.table, result.warning);
  return result;
}

ScoreFileResult addScore(const std::string& path, const ScoreEntry& entry,
                         std::vector<ScoreEntry>* unsaved, const FileContent& journal, int lockWaitMs) {
  ScoreEntry stamped = entry;
  if (stamped.date.empty()) stamped.date = today();
  stamped.game.clear();
  // The entries of earlier games that could not be saved go in first, so the
  // new entry's place is where it stands among them all.
  auto insertAll = [&](ScoreFileResult& result) {
    if (unsaved != nullptr)
      for (const ScoreEntry& earlier : *unsaved) result.table.insert(earlier);
    result.place = result.table.insert(stamped);
  };
  // A game that is not saved is kept for the next save to try again.
  auto keepUnsaved = [&](ScoreFileResult& result) {
    if (unsaved != nullptr && result.place >= 0) unsaved->push_back(stamped);
  };
  if (path.empty()) {
    ScoreFileResult result;
    insertAll(result);
    result.warning = "brickfall: no home folder, so the score table is not kept";
    return result;
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    ScoreFileResult result;
    insertAll(result);
    keepUnsaved(result);
    result.warning = "brickfall: cannot make the folder for the score table " +
                     shownText(path, kPathShownMax) + ": " + ec.message();
    return result;
  }
  ScoreLock lock(path, lockWaitMs);
  ScoreFileResult result = readUnlocked(path, lock.held());
  insertAll(result);
  auto addWarning = [&result](const std::string& line) {
    result.warning = result.warning.empty() ? line : result.warning + "; " + line;
  };
  if (!lock.held()) {
    result.warning.clear();
    addWarning("brickfall: cannot lock the score table (" + lock.why() +
               "); this game's score is kept until the next save");
    keepUnsaved(result);
    result.lockBusy = lock.busy();
    return result;
  }
  if (!result.writable) {
    keepUnsaved(result);
    return result;
  }
  if (result.place < 0 && (unsaved == nullptr || unsaved->empty())) {
    // What a cut-short save left goes now; a table moved aside keeps no games.
    if (result.writable) removeUnkeptGames(path, result.table);
    checkKeptGames(path, result.table, result.warning);
    return result;
  }
  // The game's journal first, so the table never names one that is not whole.
  if (result.place >= 0 && journal)
    keepGame(path, result.table.entries()[size_t(result.place)], journal, result.warning);
  std::string error;
  result.saved = writeFileSafely(path, result.table.toText(), &error);
  if (!result.saved) {
    addWarning("brickfall: cannot save the score table " + shownText(error, kPathShownMax));
    keepUnsaved(result);
  } else if (unsaved != nullptr) {
    unsaved->clear();
  }
  // Journals the table on disk does not name: games that fell out, and any
  // left by a save that was cut short. Only once the table is written: a
  // table left alone (unreadable, newer) says nothing of which games to keep.
  if (result.saved) removeUnkeptGames(path, result.table);
  checkKeptGames(path, result.table, result.warning);
  return result;
}

}  // namespace bf
