// A person's world board for one run of the game: the board's game of the
// day (its seed and start token), the games sent to it and what it said of
// each, the day's table, and a row's game fetched to be watched. Every
// question to the board goes through the board client's tickets, and tick()
// only looks at what has come back: the frame loop and the menu call it and
// never wait on the network.
//
// Nothing is sent before the player says yes (the answer is kept per board in
// the boards file). A board game that ended is kept in the folder of games
// waiting to be sent before anything is tried, and leaves it only once the
// board stored it or refused it for good, so a game survives a board that is
// down, a killed program or a player who has not answered yet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/board/board_client.h"
#include "platform/child_lines.h"
#include "player/board_account.h"

namespace bf {

class BoardSession {
 public:
  // The board at `url`, the player's account there read from `accountsPath`
  // (the boards file) and its waiting games in `unsentFolder`. Nothing when
  // the address is not one (`why` says, safe to show). Asks for the day at once.
  static std::unique_ptr<BoardSession> open(const std::string& url, const std::string& accountsPath,
                                            const std::string& unsentFolder, std::string& why,
                                            const BoardClient::Options& options = {});
  ~BoardSession();
  BoardSession(const BoardSession&) = delete;
  BoardSession& operator=(const BoardSession&) = delete;

  const std::string& url() const { return client_->url(); }
  // The address as a screen shows it: without the scheme, cut short.
  std::string shownAddress() const;

  // Looks at every answer that came; never waits. Call it each frame and each
  // turn of the menu.
  void tick();

  // --- The day ---
  // Asks for the day again (for a fresh start token); an answer under way is kept.
  void refreshDay();
  // The latest day the board gave, if any.
  const std::optional<BoardDay>& day() const { return day_; }
  // Why the last ask for the day failed ("" when it did not).
  const std::string& dayProblem() const { return dayProblem_; }
  // Start-up only: waits for the day's answer, at most `ms` (and not past a
  // stop signal). True when a day is known.
  bool waitForDay(int ms);
  // The board's day as it was last given (kept beside the waiting games),
  // taken as today's when it is `date`'s: a game played offline on it has
  // no start token, and is ranked "unclocked" once sent. False when none is kept.
  bool useKeptDay(const std::string& date);

  // --- The player ---
  BoardAccount::Answer answer() const { return account_.sending; }
  const std::string& playerName() const { return account_.name; }
  // The player's answer to sending games to this board, kept in the boards
  // file. Yes sends the games that wait; no drops them (nothing was sent).
  void setAnswer(bool yes);

  // --- Games ---
  // A board game ended: its journal, and the name it was played under (the
  // board's name for a first game). It is kept waiting, then sent when the
  // player said yes; with no, it is not kept.
  void gameEnded(const std::string& journal, const std::string& name);
  // The last game waits for the player's yes or no.
  bool asking() const { return answer() == BoardAccount::Answer::Unasked && lastKept_; }
  // What the game-over screen says of the last game ("" when nothing).
  struct Status {
    enum class Tone { Plain, Good, Bad };
    std::string text;
    Tone tone = Tone::Plain;
  };
  Status lastGame() const { return status_; }
  // A board game that is not sent, and why (shown and said like a verdict).
  void note(const std::string& text) { setStatus(text, Status::Tone::Plain); }
  // Sends the games waiting (one at a time, oldest first), when the player said yes.
  void sendWaiting();
  // A name is being asked for or a game is on its way.
  bool sending() const { return sendTicket_ != 0 || registerTicket_ != 0; }
  // The board game's lines for the terminal, said once each (sent, ranked, refused).
  std::vector<std::string> takeLog();

  // --- The table ---
  void askTable(const std::string& date);
  struct TableView {
    bool pending = false;
    std::string problem;
    std::optional<BoardTable> table;
  };
  const TableView& table() const { return table_; }

  // --- Watching a row ---
  // The game's own binary and data folder: a fetched game is replayed by it,
  // in a process of its own, before it is watched.
  void setVerifier(std::string program, std::string dataDir);
  // Fetches game `id`'s journal (at most a journal's size) into a private
  // file, then checks that it replays, every state hash matching, to
  // `score`; fetched() is then its path.
  void fetchJournal(int64_t id, int64_t score);
  void cancelFetch();
  enum class Fetch { None, Pending, Ready, Failed };
  Fetch fetchState() const { return fetch_; }
  bool fetchChecking() const { return checker_ != nullptr; }
  const std::string& fetchProblem() const { return fetchProblem_; }
  const std::string& fetched() const { return fetchedPath_; }

 private:
  BoardSession(std::unique_ptr<BoardClient> client, std::string accountsPath, std::string unsentFolder);
  void saveAccount();
  std::string keptDayPath() const;
  void keepDay();
  void startNextSend();
  void onSendDone(const BoardPoll& poll);
  void setStatus(std::string text, Status::Tone tone, bool log = true);
  void log(const std::string& line);

  std::unique_ptr<BoardClient> client_;
  std::string accountsPath_;
  std::string unsentFolder_;
  BoardAccount account_;

  BoardClient::Ticket dayTicket_ = 0;
  std::optional<BoardDay> day_;
  std::string dayProblem_;

  // Sending: the name asked for, then the game in hand.
  std::string wantedName_;
  int nameTries_ = 0;
  BoardClient::Ticket registerTicket_ = 0;
  BoardClient::Ticket sendTicket_ = 0;
  UnsentGame sending_;
  bool sendingLast_ = false;   // the game in hand is the one just played
  bool lastKept_ = false;      // the game just played waits in the folder
  std::string lastName_;       // its name there
  // The last game's id on the board, while its verdict is awaited.
  int64_t lastId_ = 0;
  BoardClient::Ticket stateTicket_ = 0;
  int64_t stateAskedMs_ = 0;
  int stateAsks_ = 0;
  Status status_;
  std::vector<std::string> log_;
  std::vector<std::string> failedThisRun_;  // waiting games tried and left for another run

  BoardClient::Ticket tableTicket_ = 0;
  TableView table_;

  void startCheck();
  void checkStep();
  std::string verifierProgram_, verifierData_;
  std::unique_ptr<ChildLines> checker_;
  std::string checkLine_;
  int64_t fetchScore_ = 0;
  BoardClient::Ticket fetchTicket_ = 0;
  Fetch fetch_ = Fetch::None;
  std::string fetchProblem_;
  std::string fetchFolder_;
  std::string fetchedPath_;
};

// "#12 of 340 today": a ranked game's place.
std::string boardRankText(int64_t rank, std::optional<int64_t> count, bool today);

}  // namespace bf
