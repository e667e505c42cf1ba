#include "player/high_scores.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/safe_file.h"
#include "player/kept_games.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

constexpr const char* kHeader = "brickfall scores 2";
constexpr const char* kHeaderVersion1 = "brickfall scores 1";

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
// never replaced, so every writer locks the same file.
class ScoreLock {
 public:
  explicit ScoreLock(const std::string& path) {
    fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ScoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  ScoreLock(const ScoreLock&) = delete;
  ScoreLock& operator=(const ScoreLock&) = delete;

 private:
  int fd_ = -1;
};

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
            cleanScoreName(e.name) + "\n";
  }
  return text;
}

std::optional<ScoreTable> ScoreTable::parse(const std::string& text, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  ScoreTable table;
  bool version1 = false;
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      version1 = line == kHeaderVersion1;
      if (line != kHeader && !version1) {
        error = "line 1: not a brickfall score table";
        return std::nullopt;
      }
      continue;
    }
    if (line.empty()) continue;
    std::vector<std::string> f = splitTabs(line);
    // A version 1 row: no kept game.
    if (version1) {
      if (f.size() == 5) f.insert(f.begin() + 4, {"-", "0", "0"});
      else f.clear();
    }
    long long score = 0, level = 0, seed = 0, start = 0, first = 0;
    if (f.size() != 8 || !parseWhole(f[0], 0, INT32_MAX, score) ||
        !parseWhole(f[1], 0, INT32_MAX, level) || !plausibleDate(f[2]) ||
        !parseWhole(f[3], INT64_MIN, INT64_MAX, seed) ||
        (f[4] != "-" && !validGameName(f[4])) || !parseWhole(f[5], 0, INT32_MAX, start) ||
        !parseWhole(f[6], 0, 1, first) || f[7] != cleanScoreName(f[7])) {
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
    entry.name = f[7];
    entry.score = int32_t(score);
    entry.level = int32_t(level);
    entry.date = f[2];
    entry.seed = int64_t(seed);
    entry.game = f[4] == "-" ? "" : f[4];
    entry.gameStart = int32_t(start);
    entry.firstOfDay = first == 1;
    table.entries_.push_back(std::move(entry));
  }
  if (number == 0) {
    error = "empty file";
    return std::nullopt;
  }
  return table;
}

std::string cleanScoreName(const std::string& name) {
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
    for (size_t k = 1; k < length; ++k)
      whole = whole && (static_cast<unsigned char>(name[i + k]) & 0xc0) == 0x80;
    if (!whole) {
      ++i;
      continue;
    }
    if (length == 1 && (c < 0x20 || c == 0x7f)) {
      ++i;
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

std::string defaultScoresPath() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome && dataHome[0] == '/') return std::string(dataHome) + "/brickfall/scores";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.local/share/brickfall/scores";
  return "";
}

namespace {

// Reads and parses; a damaged file is moved aside. Called under the lock.
ScoreFileResult readUnlocked(const std::string& path) {
  ScoreFileResult result;
  std::error_code ec;
  if (!fs::exists(path, ec)) return result;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string error;
  if (!file.good() && !file.eof()) error = "cannot be read";
  std::optional<ScoreTable> table;
  if (error.empty()) table = ScoreTable::parse(text.str(), error);
  if (table) {
    result.table = *table;
    return result;
  }
  const std::string aside = path + ".bad-" + today();
  fs::rename(path, aside, ec);
  result.warning = "brickfall: the score table " + path + " is damaged (" + error + ")" +
                   (ec ? "; it could not be moved aside: " + ec.message()
                       : "; moved aside to " + aside + ", a fresh table begins");
  return result;
}

}  // namespace

ScoreFileResult readScores(const std::string& path) {
  if (path.empty()) return {};
  ScoreLock lock(path);
  ScoreFileResult result = readUnlocked(path);
  checkKeptGames(path, result.table, result.warning);
  return result;
}

ScoreFileResult addScore(const std::string& path, const ScoreEntry& entry,
                         const std::string& journal) {
  if (path.empty()) {
    ScoreFileResult result;
    result.place = result.table.insert(entry);
    result.warning = "brickfall: no home folder, so the score table is not kept";
    return result;
  }
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  if (ec) {
    ScoreFileResult result;
    result.place = result.table.insert(entry);
    result.warning = "brickfall: cannot make the folder for the score table " + path + ": " + ec.message();
    return result;
  }
  ScoreLock lock(path);
  ScoreFileResult result = readUnlocked(path);
  ScoreEntry stamped = entry;
  if (stamped.date.empty()) stamped.date = today();
  stamped.game.clear();
  result.place = result.table.insert(stamped);
  if (result.place < 0) {
    // What a cut-short save left goes now; a table moved aside keeps no games.
    removeUnkeptGames(path, result.table);
    checkKeptGames(path, result.table, result.warning);
    return result;
  }
  // The game's journal first, so the table never names one that is not whole.
  if (!journal.empty()) keepGame(path, result.table.entries()[size_t(result.place)], journal, result.warning);
  std::string error;
  result.saved = writeFileSafely(path, result.table.toText(), &error);
  if (!result.saved) {
    const std::string line = "brickfall: cannot save the score table " + path + ": " + error;
    result.warning = result.warning.empty() ? line : result.warning + "; " + line;
  }
  // Journals the table on disk does not name: games that fell out, and any
  // left by a save that was cut short.
  ScoreTable onDisk = result.saved ? result.table : readUnlocked(path).table;
  removeUnkeptGames(path, onDisk);
  checkKeptGames(path, result.table, result.warning);
  return result;
}

}  // namespace bf
