// The game's side of a world board: its HTTP API asked on a worker thread of
// the client's own, so the frame loop never waits on the network. The loop
// posts a request (getting a ticket back at once) and polls the ticket each
// frame until it is done or failed; nothing it calls holds a lock while bytes
// travel. Every request has a connect timeout, a total timeout and a cap on
// the bytes it reads, checked as they arrive, and can be cancelled; the
// destructor cancels whatever is under way and returns without waiting for
// any timeout.
//
// Everything the board sends is checked before it reaches the caller: numbers
// in their ranges, the day's token in its alphabet, and every shown string
// (names, reasons, dates) cut short and cleaned of control characters. A
// failure's reason is one line that is safe to show as it is.
//
// From the frame loop (the client made once, when the player has a board):
//
//   std::string why;
//   auto board = BoardClient::create(url, why);         // no network yet
//   BoardClient::Ticket asking = board->day();           // returns at once
//   ...each frame:
//   if (asking != 0) {
//     BoardPoll p = board->poll(asking);                 // never waits
//     if (p.done()) { const BoardDay& day = std::get<BoardDay>(p.result); ...; asking = 0; }
//     else if (p.failed()) { show(p.reason); asking = 0; }
//   }
//   ...leaving the screen: board->cancel(asking);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace bf {

// Longest name and reason the client hands out, in characters.
constexpr size_t kBoardNameMax = 16;
constexpr size_t kBoardReasonMax = 200;
// The most a journal may hold, sent or fetched (the board's own cap).
constexpr size_t kBoardJournalMax = size_t(8) << 20;

// GET /api/v1/day: today's date in UTC, the board's seed of the day and a
// start token for the journal's `token` line.
struct BoardDay {
  std::string date;  // YYYY-MM-DD
  int64_t seed = 0;  // 0 .. 2^31-1
  std::string token;  // 1..200 of [A-Za-z0-9._~-]
};

// POST /api/v1/players: the new player's key (kept secret: never shown).
struct BoardRegistered {
  std::string key;
};

// POST /api/v1/games: the stored game's id.
struct BoardSubmitted {
  int64_t id = 0;
};

// GET /api/v1/games/ID. `rank`, `count`, `score` and `level` are absent when
// the board gives none (a game still queued or refused has no rank).
struct BoardGameState {
  enum class State { Queued, Ranked, Refused };
  State state = State::Queued;
  std::string reason;  // why it was refused, or the board's note; may be ""
  std::optional<int64_t> rank;
  std::optional<int64_t> count;  // games ranked that day, when the board says
  std::optional<int64_t> score;
  std::optional<int64_t> level;
  std::string name;
  std::string date;
  bool unclocked = false;
};

struct BoardRow {
  int64_t rank = 0;
  std::string name;
  int64_t score = 0;
  int64_t level = 0;
  int64_t id = 0;
  bool unclocked = false;
};

// GET /api/v1/days/DATE?top=N&around=NAME
struct BoardTable {
  std::string date;
  int64_t count = 0;  // games ranked that day
  std::vector<BoardRow> rows;  // the top N
  std::vector<BoardRow> around;  // the rows near the name asked for
};

// GET /api/v1/games/ID/journal
struct BoardJournal {
  std::string text;
};

using BoardResult = std::variant<std::monostate, BoardDay, BoardRegistered, BoardSubmitted,
                                 BoardGameState, BoardTable, BoardJournal>;

// What poll says of a ticket.
struct BoardPoll {
  enum class Status {
    Pending,  // waiting its turn or under way
    Done,  // `result` holds the answer
    Failed,  // `reason` says why, in one line safe to show
    Unknown,  // no such ticket, or its outcome was handed out already
  };
  Status status = Status::Unknown;
  BoardResult result;
  std::string reason;
  // The board's HTTP status when it answered at all (0 when it did not:
  // refused locally, no connection, timeout, cancelled). A caller deciding
  // whether to try a game again reads it: 400 and 413 are for good.
  long httpStatus = 0;

  bool pending() const { return status == Status::Pending; }
  bool done() const { return status == Status::Done; }
  bool failed() const { return status == Status::Failed; }
};

class BoardClient {
 public:
  struct Options {
    std::chrono::milliseconds connectTimeout{3000};
    std::chrono::milliseconds answerTimeout{10000};  // every request but the journals
    std::chrono::milliseconds journalTimeout{30000};  // a journal sent or fetched
    size_t answerBytes = 64 * 1024;  // the most an answer may hold
    size_t journalBytes = kBoardJournalMax;  // the most a fetched journal may hold
    // libcurl's reading of http_proxy, https_proxy, all_proxy and no_proxy:
    // on, a proxy the user set in the environment is used (the desktop's
    // usual way); off, every request goes straight to the board.
    bool proxyFromEnvironment = true;
    // Requests past this many waiting or under way fail at once.
    size_t maxOutstanding = 32;
    // Transfers run side by side, so a short question never waits behind
    // a journal on a slow line; the rest wait their turn.
    size_t maxParallel = 4;
  };

  using Ticket = uint64_t;

  // A client of the board at `url` ("http://host[:port][/prefix]" or https;
  // a trailing '/' is dropped). Nothing when the URL is not one (`why` says,
  // safe to show). No network work happens here.
  static std::unique_ptr<BoardClient> create(std::string_view url, std::string& why);
  static std::unique_ptr<BoardClient> create(std::string_view url, const Options& options,
                                             std::string& why);
  ~BoardClient();
  BoardClient(const BoardClient&) = delete;
  BoardClient& operator=(const BoardClient&) = delete;

  // The URL as the client uses it.
  const std::string& url() const;

  // Each posts one request and returns its ticket at once (never 0). A
  // request refused before it goes out (a bad name, a journal over the cap,
  // too many outstanding) gets a ticket that polls as Failed.
  Ticket day();
  Ticket registerPlayer(std::string_view name);  // 409 fails as "name taken"
  Ticket submitGame(std::string_view key, std::string_view journal);
  Ticket gameState(int64_t id);
  Ticket dayTable(std::string_view date, int top, std::string_view around = {});
  Ticket journal(int64_t id);

  // Pending, or the outcome (handed out once: the ticket is forgotten after
  // Done or Failed, and polls as Unknown from then on). Never waits on the
  // network. An outcome is kept until it is polled, its ticket cancelled or
  // the client goes, so poll or cancel every ticket.
  BoardPoll poll(Ticket ticket);
  // Stops the request (waiting or under way) and forgets the ticket; its
  // outcome is never handed out. Unknown tickets are ignored.
  void cancel(Ticket ticket);
  // Requests waiting or under way (tickets with an outcome not yet polled
  // are not counted).
  size_t outstanding() const;

  class Worker;

 private:
  explicit BoardClient(std::unique_ptr<Worker> worker);
  std::unique_ptr<Worker> worker_;
};

// The name as the board keeps and compares it: spaces trimmed at both ends.
std::string trimmedBoardName(std::string_view name);
// A name the board takes: 1..16 characters of UTF-8 after trimming spaces,
// none of them a control character.
bool validBoardName(std::string_view name);
// A start token as a journal may carry it: 1..200 of [A-Za-z0-9._~-].
bool validBoardToken(std::string_view token);
// A player key as the board hands it out: 16..256 of [A-Za-z0-9_=-].
bool validBoardKey(std::string_view key);

}  // namespace bf
