// The table of the ten best games, kept in a small versioned text file:
//
//   brickfall scores 3
//   <score> <level> <date> <seed> <game> <start> <first> <digest> <name>
//       (one line a game, best first, fields separated by tabs; <game> names the
//       game's journal kept beside the table, games/<game>.rec, or is "-";
//       <start> is the journal's frame where this game began (0 since each
//       game has a journal of its own); <first> is 1 for a player's first daily
//       game of the day, else 0; <digest> is the kept journal's digest, 16 hex
//       digits, or "-")
//
// Version 2 files have no <digest>; version 1 files (<score> <level> <date>
// <seed> <name>) are read as rows without journals. Rows whose journal is
// missing, damaged or not the one the row names stay, and cannot be watched.
//
// Reading and rewriting happen under a lock, so two games ending at once both
// keep their entries; the file is replaced only by a complete new one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/safe_file.h"

namespace bf {

struct ScoreEntry {
  ScoreEntry() = default;
  // A row without a kept game.
  ScoreEntry(std::string name_, int32_t score_, int32_t level_, std::string date_, int64_t seed_)
      : name(std::move(name_)), score(score_), level(level_), date(std::move(date_)), seed(seed_) {}

  std::string name;
  int32_t score = 0;
  int32_t level = 0;
  std::string date;  // YYYY-MM-DD
  int64_t seed = 0;
  std::string game;        // the kept journal's name, "" when none
  int32_t gameStart = 0;   // the journal's frames before this game began
  std::string journalDigest;  // the kept journal's digest; "" in rows kept before rows had one
  bool firstOfDay = false;  // the player's first daily game of that day
  // Not in the file: the journal is there and whole (set when the table is read),
  // and else why not ("" for a row that never had a game).
  bool watchable = false;
  std::string watchProblem;
};

constexpr size_t kScoreTableSize = 10;
constexpr size_t kScoreNameLength = 16;  // characters (UTF-8 code points)

class ScoreTable {
 public:
  // Where a game with this score would stand (0 = best), or -1 when it does
  // not make the table. A tie goes after the entries already there.
  int placeFor(int32_t score) const;
  // Inserts the entry where it belongs and drops what falls off the end.
  // Returns its place, or -1 when it did not make the table.
  int insert(ScoreEntry entry);
  const std::vector<ScoreEntry>& entries() const { return entries_; }
  std::vector<ScoreEntry>& entries() { return entries_; }

  std::string toText() const;
  // Parses the file's text; on a damaged or foreign file returns nothing and
  // sets `error` to what is wrong, with the line number.
  static std::optional<ScoreTable> parse(const std::string& text, std::string& error);

 private:
  std::vector<ScoreEntry> entries_;
};

// A name as the table keeps it: no tabs, line breaks or other control
// characters (C1 controls included), no marks that turn the text's direction,
// no bytes that are not UTF-8, at most 16 characters, surrounding spaces trimmed.
std::string cleanScoreName(const std::string& name);

// $XDG_DATA_HOME/brickfall/scores, else ~/.local/share/brickfall/scores;
// "" when neither a data home nor a home folder is known.
std::string defaultScoresPath();
// The table of assisted games (played at a slower pace), its own beside the
// main one: assisted/scores in the same folder; "" when that folder is unknown.
std::string assistedScoresPath();

// How long a save waits for another game holding the table's lock, at most.
constexpr int kScoreLockWaitMs = 3000;

struct ScoreFileResult {
  ScoreTable table;      // the table as it stands now
  int place = -1;        // where the new entry went, -1 if nowhere
  bool saved = false;    // the file was written
  bool writable = true;  // false: what is at the path is left alone, nothing is saved
  bool lockBusy = false; // not saved: another game held the lock for the whole wait
  std::string warning;   // one line for stderr when something went wrong, else ""
};

// Reads the table at `path` (a missing file is an empty table), every file
// read with a size cap, a FIFO or device refused without waiting. A damaged
// table is moved aside under the lock to the first free name of
// <path>.bad-<date>, <path>.bad-<date>-2, ..., with a warning, and a fresh
// table begins. A folder, a FIFO, a file that may not be read or a newer
// version's table is no damage: it stays, with a warning, and is not written.
// Another game holding the lock is waited for `lockWaitMs` at most; with 0
// the table is read at once without the lock, and that gives no warning.
ScoreFileResult readScores(const std::string& path, int lockWaitMs = kScoreLockWaitMs);

// Under the lock: reads the table, inserts the entry, and writes the table back
// when the entry made it. A folder that cannot be made or written, a lock that
// cannot be had within a few seconds (or is no regular file), or a table that
// must be left alone gives one warning line and no write; the table is still
// returned, with the entry, so the game can show it. `unsaved` (when given)
// holds the entries of earlier games that were not saved: they go in first,
// the list empties once a save succeeds, and a new entry that was not saved
// joins it. With `journal` (what writes the game's journal) the game is kept beside
// the table first and the row names it; journals of games no longer in the
// table are removed. Another game holding the lock is waited for `lockWaitMs`
// at most (0: one try); `lockBusy` then tells the caller it may try again
// later (the game does, frame by frame, so that it never stands still).
ScoreFileResult addScore(const std::string& path, const ScoreEntry& entry,
                         std::vector<ScoreEntry>* unsaved = nullptr,
                         const FileContent& journal = {}, int lockWaitMs = kScoreLockWaitMs);

}  // namespace bf
