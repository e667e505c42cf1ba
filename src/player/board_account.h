// What the player keeps for the world boards: for each board (by its URL)
// the answer to the one question asked before anything is sent there, and the
// name and key the board handed out; and the games waiting to be sent.
//
// The accounts live in one small text file in the player's config folder,
// beside the settings, readable by the player alone (mode 0600):
//
//   brickfall boards 1
//   board https://board.example.org yes 3f9a...c1 Zoë ada
//   board http://127.0.0.1:8080 no
//
// Each board line holds the URL, the answer (yes, no or unasked), and once
// the player has a name there the key and the name (the rest of the line).
// A file that is no regular file, is a link, or cannot be read whole is left
// as it is and never replaced: keys are not lost to a save.
//
// The games waiting to be sent are journals in a folder of the player's data
// folder, one folder per board, at most 50 games and 64 MB.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

struct BoardAccount {
  enum class Answer { Unasked, Yes, No };
  std::string url;  // as BoardClient::url() gives it: no trailing '/'
  // Whether the player said yes to sending games to this board. Nothing is
  // sent while it is anything but Yes.
  Answer sending = Answer::Unasked;
  std::string name;  // "" until the board gave a key
  std::string key;  // secret: never printed or shown
  bool operator==(const BoardAccount&) const = default;
};

// The file's text for `accounts`, and the accounts a text holds (false with
// `error` naming the line at fault; then `accounts` is empty).
std::string boardAccountsText(const std::vector<BoardAccount>& accounts);
bool parseBoardAccounts(std::string_view text, std::vector<BoardAccount>& accounts, std::string& error);

// $XDG_CONFIG_HOME/brickfall/boards, else ~/.config/brickfall/boards; "" if neither is known.
std::string defaultBoardAccountsPath();

struct BoardAccountsFile {
  std::vector<BoardAccount> accounts;
  // False when a file is there that could not be read (a link, a FIFO, a
  // device, damaged, a newer version's): it is left as it is, and saving
  // refuses to replace it.
  bool writable = true;
  std::string warning;  // one line when something is wrong, safe to print
};

// The file's accounts; a missing file gives none, silently.
BoardAccountsFile readBoardAccounts(const std::string& path);

// The account kept for `url` (a trailing '/' does not count), or a new one
// (Unasked, no key) when the file has none for it or cannot be read.
BoardAccount boardAccountFor(const std::string& path, std::string_view url, std::string& warning);

// Adds the account or replaces the one of the same URL, keeping every other,
// and writes the file whole (mode 0600, the folder made when missing). False
// with one line in `warning` when the file there cannot be read or the new
// one cannot be written; what was there is then untouched. An account with
// a bad URL, a name the board would not take, or a damaged key is refused.
bool saveBoardAccount(const std::string& path, const BoardAccount& account, std::string& warning);

// The games waiting to be sent ---------------------------------------------------

struct UnsentLimits {
  size_t games = 50;
  uint64_t bytes = uint64_t(64) << 20;
};

// <data home>/brickfall/unsent/<16 hex digits naming the board's URL>; "" when
// no data home is known.
std::string unsentGamesFolder(std::string_view boardUrl);

struct UnsentGame {
  std::string name;  // the file's name in the folder
  std::string path;
  uint64_t bytes = 0;
};

// Keeps `journal` to be sent later (the folder made when missing). When the
// folder is full the oldest games go first to make room (a game waiting
// longest is the least likely to be ranked still). False with one line in
// `warning` when it cannot be kept (too large for any board, the folder is a
// link, the disk refuses); a dropped older game also adds a line.
// `keptName`, when given, receives the kept game's name in the folder.
bool addUnsentGame(const std::string& folder, std::string_view journal, std::string& warning,
                   const UnsentLimits& limits = {}, std::string* keptName = nullptr);

// The games waiting, oldest first: regular files under the names addUnsentGame
// gives, nothing else the folder holds.
std::vector<UnsentGame> listUnsentGames(const std::string& folder);

// The journal of a game listed; false with `why` when it is no longer a
// regular file of at most a journal's size.
bool readUnsentGame(const UnsentGame& game, std::string& journal, std::string& why);

// Removes the game of that name (only a regular file under a name
// addUnsentGame gives); false when there was none.
bool removeUnsentGame(const std::string& folder, const std::string& name);

// Whether the board's answer to a sent game settles it, so the journal is
// removed: stored (202, or 200) or refused for good (400, 413). Anything
// else (no answer, 401, 429, 5xx) leaves it waiting for another try.
bool unsentGameSettled(long httpStatus);

}  // namespace bf
