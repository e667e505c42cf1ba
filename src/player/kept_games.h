// The games kept with a high-score table: each row that made the table can
// name its game's journal, kept in the folder games/ beside the table file as
// <name>.rec. And the daily game's tables, one a day under daily/<date>/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "player/high_scores.h"

namespace bf {

// A journal name as a table may hold it: 1 to 64 of A-Z, a-z, 0-9 and '-',
// so a row can never name a file outside the games folder.
bool validGameName(const std::string& name);

// A name as newGameName gives it: YYYYMMDD-HHMMSS-PID-COUNT, digits only.
bool isGeneratedGameName(std::string_view name);
// A file of the games folder that the game wrote: "<generated name>.rec", or
// the safe writer's temporary file of one. Only these are ever removed there.
bool isKeptGameFileName(std::string_view file);

// <the table's folder>/games/<name>.rec
std::string keptGamePath(const std::string& tablePath, const std::string& name);

// The digest of a journal file as a row names it: 16 hex digits of a 64-bit
// FNV-1a hash of its bytes; "" when it is not a regular file of at most a
// journal's size, or cannot be read.
std::string journalFileDigest(const std::string& path);

// Writes the journal `journal` writes (whole or not at all) under a new name and sets
// entry.game to it and entry.journalDigest to its digest. When it cannot be written, the row keeps no game and
// `warning` gets a line saying so.
void keepGame(const std::string& tablePath, ScoreEntry& entry, const FileContent& journal,
              std::string& warning);

// Removes the journals of the games folder that `table` does not name (games
// that fell out, and what a cut-short save left): regular files under names
// the game gives, nothing else. A games folder that is a link is left alone.
// Call under the table's lock.
void removeUnkeptGames(const std::string& tablePath, const ScoreTable& table);

// Sets each row's `watchable`: its journal is a regular file that starts like
// a journal, ends with an end line and, when the row names a digest, is the
// very journal the row was kept with (a journal put there under its name is not). Each row whose journal is missing or
// damaged adds a line to `warning`.
void checkKeptGames(const std::string& tablePath, ScoreTable& table, std::string& warning);

// The daily game ----------------------------------------------------------------

// Today's date in UTC, YYYY-MM-DD.
std::string utcDate();
// A real calendar date written YYYY-MM-DD (years 1970..9999).
bool validDate(const std::string& date);
// The day's seed: the date's digits as one number (2026-12-15 gives 20261215).
int64_t dailySeed(const std::string& date);
// <data home>/brickfall/daily/<date>/scores; "" when no data home is known.
std::string dailyScoresPath(const std::string& date);
// Removes the daily tables (and their games) of days more than 30 days before
// `today`, or before the day after the newest earlier day that has a folder
// when that is sooner: the clock alone never decides, so a clock set far
// ahead removes no day within 30 days of the last one played. Day folders
// after `today` (made while a clock was ahead) are kept.
void pruneDailyTables(const std::string& today);
// True the first time it is asked for `date` (a mark file beside that day's
// table remembers it); false afterwards, and when nothing can be kept.
bool claimFirstDailyGame(const std::string& date);

// The table a person's game enters. Another day's daily game (`dailyDate` not
// `today`) enters none (""). An assisted game (`assist` below 100) enters the
// assisted games' table alone, today's daily game too: it is no fair daily
// entry. Otherwise today's daily game enters that day's table, and any other
// game the main table.
std::string tableForGame(const std::string& dailyDate, const std::string& today, int assist);

}  // namespace bf
