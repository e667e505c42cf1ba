// What the board keeps: its secret, the players (a name and the hash of a key),
// and the games with their journals, states and places. Written once over
// SqlConnection; the two databases differ in a few words of their schema and in
// how a verifier claims work.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "board/sql.h"

namespace board {

struct Player {
  int64_t id = 0;
  std::string name;
};

struct GameInfo {
  int64_t id = 0;
  std::string state;  // "queued", "ranked" or "refused"
  std::string reason;
  std::string name;
  std::string date;  // the day the game is ranked on (empty while queued)
  int64_t score = 0, level = 0;
  bool unclocked = false;
  int64_t receivedMs = 0;
  std::optional<int64_t> rank;  // ranked games only
  std::optional<int64_t> count;  // ranked games only: the games ranked on its day
};

struct TableRow {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0, level = 0, id = 0;
  bool unclocked = false;
};

struct DayCount {
  std::string date;
  int64_t count = 0;
};

// A queued game a verifier holds until its claim runs out.
struct ClaimedGame {
  int64_t id = 0;
  int64_t receivedMs = 0;
  int64_t attempts = 0;  // claims taken on it so far, this one included
  std::string streamHash;
  std::string journal;
};

// What a verifier found.
struct Verdict {
  bool ranked = false;
  std::string reason;
  std::string date;
  int64_t score = 0, level = 0, frames = 0, gameMs = 0;
  bool unclocked = false;
};

class Store {
 public:
  Store(std::string where, size_t connections);
  // Makes the tables when they are missing and the board's secret at its first start.
  void prepare();
  const std::string& secret() const { return secret_; }
  SqlKind kind() const { return pool_.kind(); }

  // False when the name (compared by nameKey) is taken.
  bool addPlayer(const std::string& name, const std::string& keyHash, int64_t nowMs);
  std::optional<Player> playerByKeyHash(const std::string& keyHash);

  // Committed when it returns: the new game's id.
  int64_t addGame(int64_t playerId, int64_t receivedMs, const std::string& journal, const std::string& streamHash);
  std::optional<GameInfo> game(int64_t id);
  std::optional<std::string> journal(int64_t id);

  int64_t rankedCount(const std::string& date);
  std::vector<TableRow> table(const std::string& date, int64_t offset, int64_t count);
  // Rows about the best game of the player named on that day; empty when none.
  std::vector<TableRow> around(const std::string& date, const std::string& name, int64_t reach);
  std::vector<DayCount> days();

  // Takes the oldest queued game that nobody holds (or whose holder's claim
  // ran out) for `leaseMs`.
  std::optional<ClaimedGame> claim(const std::string& owner, int64_t nowMs, int64_t leaseMs);
  // Records the verdict if `owner` still holds the claim. A game already ranked
  // with the same input stream makes this one a copy: refused, naming the
  // player who sent the ranked one. Returns the verdict as recorded, or none
  // when the claim was lost.
  std::optional<Verdict> finish(int64_t id, const std::string& owner, Verdict verdict, int64_t nowMs);
  // Gives a claimed game back to the queue at once (its claim not counted).
  void release(int64_t id, const std::string& owner);
  // A change count of the rankings, for caches: grows when a game is ranked.
  int64_t rankedStamp();

 private:
  SqlPool pool_;
  std::string secret_;
};

}  // namespace board
