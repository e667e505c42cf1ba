/*
 * Carries a player's games to a world board and brings back its answers, holding each request as a
 * ticket in which 0 means nothing is under way. Callers start requests, and tick() polls the
 * outstanding tickets, stores what came and starts the step that follows. A finished game goes
 * into the unsent folder, then through registration if the account has no key, then submission,
 * then repeated questions about its rank. A fetched journal goes to a temporary folder and is
 * replayed by a child process before it counts as ready. Open the session first, then keep calling
 * tick(), since nothing moves forward without it.
 */
#include "app/board_session.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/bounded_read.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"
#include "platform/stop_signals.h"
#include "platform/utf8.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

// A game sent is asked after this often until the board has its verdict,
// at most this many times (then the screen says it is still being ranked).
constexpr int kStateEveryMs = 1000;
// With asks at least 1000 ms apart, 240 of them cover four minutes or more.
constexpr int kStateAsksMost = 240;
// A name the board has already: tried again with "-2" .. "-6".
constexpr int kNameTriesMost = 6;
// How long a shown address may be.
constexpr size_t kAddressShownMax = 40;

// The steady clock does not follow changes to the wall clock, so these values serve for measuring
// intervals and say nothing about the time of day.
int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first `most` characters of a UTF-8 name.
std::string firstCharacters(const std::string& text, size_t most) {
  size_t count = 0, at = 0;
  // Each turn takes one lead byte and then its continuation bytes (10xxxxxx), so `at` stops
  // between characters. "é" is the two bytes C3 A9 and counts as one, so a cut never leaves half
  // of it behind.
  while (at < text.size() && count < most) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    ++count;
  }
  return text.substr(0, at);
}

// The name asked for on try `tries` (0: the name itself).
std::string candidateName(const std::string& name, int tries) {
  // The name is repaired in steps: trimmed, then cut to the board's length if it is not valid,
  // then replaced by "Player" if the cut did not help.
  std::string base = trimmedBoardName(name);
  if (!validBoardName(base)) base = firstCharacters(base, kBoardNameMax);
  if (!validBoardName(base)) base = "Player";
  if (tries == 0) return base;
  // Try 1 gives "-2" and try 5 gives "-6". The base is shortened by the suffix's length so the
  // whole stays within kBoardNameMax, and trimmed again because the cut may leave a space just
  // before the dash.
  const std::string suffix = "-" + std::to_string(tries + 1);
  return trimmedBoardName(firstCharacters(base, kBoardNameMax - suffix.size())) + suffix;
}

}  // namespace

std::string boardRankText(int64_t rank, std::optional<int64_t> count, bool today) {
  std::string text = "#" + std::to_string(rank);
  if (count) text += " of " + std::to_string(*count);
  return text + (today ? " today" : "");
}

std::unique_ptr<BoardSession> BoardSession::open(const std::string& url, const std::string& accountsPath,
                                                 const std::string& unsentFolder, std::string& why,
                                                 const BoardClient::Options& options) {
  std::unique_ptr<BoardClient> client = BoardClient::create(url, options, why);
  if (!client) return nullptr;
  // The constructor is private, so std::make_unique cannot reach it and the object is made with
  // new here.
  std::unique_ptr<BoardSession> session(new BoardSession(std::move(client), accountsPath, unsentFolder));
  std::string warning;
  session->account_ = boardAccountFor(accountsPath, session->url(), warning);
  if (!warning.empty()) session->log(warning);
  session->dayTicket_ = session->client_->day();
  return session;
}

BoardSession::BoardSession(std::unique_ptr<BoardClient> client, std::string accountsPath, std::string unsentFolder)
    : client_(std::move(client)), accountsPath_(std::move(accountsPath)), unsentFolder_(std::move(unsentFolder)) {}

BoardSession::~BoardSession() {
  // The client cancels what is under way; a fetched journal's folder goes.
  cancelFetch();
}

std::string BoardSession::shownAddress() const {
  std::string address = url();
  if (const size_t scheme = address.find("://"); scheme != std::string::npos) address = address.substr(scheme + 3);
  return shownText(address, kAddressShownMax);
}

void BoardSession::log(const std::string& line) { log_.push_back(line); }

std::vector<std::string> BoardSession::takeLog() {
  std::vector<std::string> lines;
  // The swap leaves log_ empty, which is what makes each line come out once.
  lines.swap(log_);
  return lines;
}

void BoardSession::setStatus(std::string text, Status::Tone tone, bool logIt) {
  // The text is logged before the next line moves it away; the other order would log a moved-from
  // string.
  if (logIt && !text.empty()) log(text);
  status_ = {std::move(text), tone};
}

void BoardSession::saveAccount() {
  std::string warning;
  // A failed save is only logged: account_ keeps its new values in memory, so this run goes on
  // with them.
  if (!saveBoardAccount(accountsPath_, account_, warning)) log(warning);
}

void BoardSession::refreshDay() {
  // day_ is left alone, so the day already known stays usable until the new answer replaces it.
  if (dayTicket_ == 0) dayTicket_ = client_->day();
}

bool BoardSession::waitForDay(int ms) {
  const int64_t until = nowMs() + ms;
  // The loop drives tick() itself because no frame loop is running yet. The ticket is checked
  // again after tick() so that an answer just received is not followed by a needless sleep.
  while (dayTicket_ != 0 && nowMs() < until && !stopSignalled()) {
    tick();
    if (dayTicket_ != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The ask is given up only when no day is known. With one in hand, the ticket stays open for a
  // later tick() to collect.
  if (dayTicket_ != 0 && !day_) {
    client_->cancel(dayTicket_);
    dayTicket_ = 0;
    if (dayProblem_.empty()) dayProblem_ = "the board did not answer in time";
  }
  return day_.has_value();
}

std::string BoardSession::keptDayPath() const {
  return unsentFolder_.empty() ? std::string() : unsentFolder_ + "/day";
}

void BoardSession::keepDay() {
  const std::string path = keptDayPath();
  if (path.empty() || !day_) return;
  std::error_code ec;
  fs::create_directories(unsentFolder_, ec);
  writeFileSafely(path, day_->date + " " + std::to_string(day_->seed) + "\n");
}

bool BoardSession::useKeptDay(const std::string& date) {
  if (day_ && day_->date == date) return true;
  const std::string path = keptDayPath();
  std::string text, why;
  // The longest valid file is 22 bytes (10 for the date, a space, 10 digits, a newline), so 64 is
  // ample.
  if (path.empty() || !readFileBounded(path, 64, text, why)) return false;
  // "YYYY-MM-DD SEED\n", the seed 0 .. 2^31-1, as the board gives them.
  const size_t space = text.find(' ');
  // An empty text fails the first test, so back() is not reached on it. A space at index 10 and a
  // newline at the end also mean at least 12 bytes, which keeps the subtraction below from
  // wrapping: "YYYY-MM-DD 12345\n" has 17 bytes, leaving 5 for the number.
  if (space != 10 || text.substr(0, 10) != date || text.back() != '\n') return false;
  const std::string number = text.substr(11, text.size() - 12);
  // std::stoll throws on text without a number and on overflow. Digits only, and ten at most, rule
  // out both; the range check after it then trims ten-digit values above 2147483647.
  if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos) return false;
  const long long seed = std::stoll(number);
  if (seed > 0x7fffffffLL) return false;
  day_ = BoardDay{date, seed, ""};
  return true;
}

void BoardSession::setAnswer(bool yes) {
  // The answer is stored first because sendWaiting() reads it and does nothing unless it is Yes.
  account_.sending = yes ? BoardAccount::Answer::Yes : BoardAccount::Answer::No;
  saveAccount();
  if (yes) {
    if (lastKept_) setStatus("Sending to the board...", Status::Tone::Plain, false);
    sendWaiting();
    return;
  }
  // Nothing waits for a board the player said no to: nothing of it was sent.
  for (const UnsentGame& game : listUnsentGames(unsentFolder_)) removeUnsentGame(unsentFolder_, game.name);
  if (lastKept_) setStatus("Not sent: you chose to keep your games here", Status::Tone::Plain);
  lastKept_ = false;
}

void BoardSession::gameEnded(const std::string& journal, const std::string& name) {
  // The previous game's verdict is no longer followed: with lastId_ at 0, tick() asks nothing more
  // about it, and the new game's status takes its place on the screen.
  lastId_ = 0;
  if (stateTicket_ != 0) client_->cancel(stateTicket_);
  stateTicket_ = 0;
  lastKept_ = false;
  // Only the first name is taken. nameTries_ counts the tries for that one name, so wantedName_
  // must not change while a registration is being worked through.
  if (account_.name.empty() && wantedName_.empty()) wantedName_ = name;
  if (answer() == BoardAccount::Answer::No) {
    setStatus("Not sent: sending to this board is off (Options)", Status::Tone::Plain, false);
    return;
  }
  std::string warning;
  // On failure lastKept_ is still false, so asking() does not put the question for a game that is
  // not in the folder.
  if (!addUnsentGame(unsentFolder_, journal, warning, {}, &lastName_)) {
    setStatus(warning.empty() ? "The game could not be kept for sending" : warning, Status::Tone::Bad);
    return;
  }
  lastKept_ = true;
  if (!warning.empty()) log(warning);
  if (answer() == BoardAccount::Answer::Yes) {
    // The game in hand first, so its verdict comes soon; a game already
    // being sent finishes first.
    setStatus("Sending to the board...", Status::Tone::Plain, false);
    // startNextSend() skips names in failedThisRun_, so the new game's name is taken out in case
    // it is listed there.
    std::erase(failedThisRun_, lastName_);
    sendWaiting();
  } else {
    setStatus("", Status::Tone::Plain, false);
  }
}

void BoardSession::sendWaiting() {
  // There is one ticket for sending and one for registering. Starting again while either is open
  // would overwrite it and lose its answer.
  if (answer() != BoardAccount::Answer::Yes || sendTicket_ != 0 || registerTicket_ != 0) return;
  startNextSend();
}

void BoardSession::startNextSend() {
  std::vector<UnsentGame> games = listUnsentGames(unsentFolder_);
  // Games that failed are left out. This also ends the recursion below: an unreadable game stays
  // in the folder, and without the list it would be picked again and again.
  std::erase_if(games, [this](const UnsentGame& g) {
    return std::find(failedThisRun_.begin(), failedThisRun_.end(), g.name) != failedThisRun_.end();
  });
  if (games.empty()) return;
  if (account_.key.empty()) {
    // A first game: the board hands out a key for the player's name.
    if (wantedName_.empty()) wantedName_ = "Player";
    // Nothing is submitted yet. When the key arrives, tick() calls this method again and the game
    // is chosen then.
    registerTicket_ = client_->registerPlayer(candidateName(wantedName_, nameTries_));
    return;
  }
  // The front of the list is the default choice, but the game just played goes ahead of it if it
  // is still waiting.
  UnsentGame next = games.front();
  for (const UnsentGame& g : games)
    if (lastKept_ && g.name == lastName_) next = g;
  std::string journal, why;
  if (!readUnsentGame(next, journal, why)) {
    log("a game waiting to be sent cannot be read (" + why + "); it is left where it is");
    failedThisRun_.push_back(next.name);
    startNextSend();
    return;
  }
  // Kept until the answer comes, since onSendDone() needs the name to remove the right game from
  // the folder.
  sending_ = next;
  sendingLast_ = lastKept_ && next.name == lastName_;
  sendTicket_ = client_->submitGame(account_.key, journal);
}

void BoardSession::onSendDone(const BoardPoll& poll) {
  const bool last = sendingLast_;
  sendingLast_ = false;
  if (poll.done()) {
    const int64_t id = std::get<BoardSubmitted>(poll.result).id;
    // The game leaves the folder only now that the board has given it an id; removing it any
    // earlier could lose it.
    removeUnsentGame(unsentFolder_, sending_.name);
    if (last) {
      lastKept_ = false;
      lastId_ = id;
      stateAsks_ = 0;
      // Zero makes the interval look long past, so the first question about the rank need not wait
      // a full second after the send.
      stateAskedMs_ = 0;
      setStatus("sent; ranking...", Status::Tone::Plain, false);
      log("sent the game to " + shownAddress() + " as " + account_.name + " (game " + std::to_string(id) + ")");
    } else {
      log("sent a game that waited to " + shownAddress() + " (game " + std::to_string(id) + ")");
    }
    startNextSend();
    return;
  }
  if (unsentGameSettled(poll.httpStatus)) {
    // Refused for good (damaged, too large): it would be refused again.
    removeUnsentGame(unsentFolder_, sending_.name);
    if (last) {
      lastKept_ = false;
      setStatus("Refused by the board: " + poll.reason, Status::Tone::Bad);
    } else {
      log("a game that waited was refused by the board: " + poll.reason);
    }
    startNextSend();
    return;
  }
  // No answer, too many at once, the key refused, the board failing: the
  // game waits for the next start.
  failedThisRun_.push_back(sending_.name);
  // Unlike the two outcomes above, this one does not start the next send. Other waiting games stay
  // put until something calls sendWaiting() again, such as another game ending.
  const std::string why = poll.httpStatus == 401 ? "the board does not know this player's key" : poll.reason;
  if (last) {
    // The screen's line short; the reason in the terminal's.
    setStatus("not sent yet: it goes at your next start", Status::Tone::Bad, false);
    log("not sent (" + why + "): it waits to be sent at the next start");
  } else
    log("a game that waited was not sent (" + why + "); it waits for the next start");
}

// The order of the blocks lets one answer lead to the next within a single call: a new key starts
// a send, and a finished send sets lastId_, which the rank block below then picks up.
void BoardSession::tick() {
  if (dayTicket_ != 0) {
    const BoardPoll p = client_->poll(dayTicket_);
    if (p.done()) {
      day_ = std::get<BoardDay>(p.result);
      dayProblem_.clear();
      dayTicket_ = 0;
      keepDay();
    } else if (!p.pending()) {
      // Callers read an empty dayProblem_ as no failure, so a failure without a reason gets words
      // of its own. A day known from before is kept.
      dayProblem_ = p.reason.empty() ? "no answer" : p.reason;
      dayTicket_ = 0;
    }
  }
  if (registerTicket_ != 0) {
    const BoardPoll p = client_->poll(registerTicket_);
    if (p.done()) {
      registerTicket_ = 0;
      account_.key = std::get<BoardRegistered>(p.result).key;
      // Neither wantedName_ nor nameTries_ changes while the ticket is open, so this gives the
      // very name that was asked for.
      account_.name = candidateName(wantedName_, nameTries_);
      saveAccount();
      log("this board knows you as " + account_.name);
      startNextSend();
    } else if (!p.pending()) {
      registerTicket_ = 0;
      // 409 means the name is taken. nameTries_ runs from 0 to 5, so six names are tried in all:
      // the plain one, then "-2" to "-6".
      if (p.httpStatus == 409 && nameTries_ + 1 < kNameTriesMost) {
        ++nameTries_;
        registerTicket_ = client_->registerPlayer(candidateName(wantedName_, nameTries_));
      } else {
        const std::string why = p.httpStatus == 409 ? "the name " + candidateName(wantedName_, nameTries_) +
                                                          " and those like it are taken"
                                                    : p.reason;
        log("no name on the board (" + why + "); the game waits to be sent");
        if (lastKept_)
          setStatus(p.httpStatus == 409 ? "not sent: the name " + candidateName(wantedName_, 0) + " is taken there"
                                        : "not sent yet: it goes at your next start",
                    Status::Tone::Bad, false);
      }
    }
  }
  if (sendTicket_ != 0) {
    const BoardPoll p = client_->poll(sendTicket_);
    if (!p.pending()) {
      // Cleared before the call, because onSendDone() may start the next send and put a new ticket
      // here; clearing it afterwards would lose that one.
      sendTicket_ = 0;
      onSendDone(p);
    }
  }
  if (lastId_ != 0) {
    if (stateTicket_ != 0) {
      const BoardPoll p = client_->poll(stateTicket_);
      if (p.done()) {
        stateTicket_ = 0;
        const BoardGameState& s = std::get<BoardGameState>(p.result);
        // A ranked state without a rank is not taken as a verdict: lastId_ stays set and the
        // question is asked again.
        if (s.state == BoardGameState::State::Ranked && s.rank) {
          const bool today = day_ && s.date == day_->date;
          setStatus(boardRankText(*s.rank, s.count, today) + (s.unclocked ? " (unclocked)" : ""),
                    Status::Tone::Good, false);
          log("ranked " + status_.text + " on " + shownAddress() +
              (s.score ? ", score " + std::to_string(*s.score) : std::string()));
          lastId_ = 0;
        } else if (s.state == BoardGameState::State::Refused) {
          setStatus("Refused by the board: " + (s.reason.empty() ? std::string("no reason given") : s.reason),
                    Status::Tone::Bad);
          lastId_ = 0;
        }
      } else if (!p.pending()) {
        // A failed question does not end the wait. It has used up one of the asks, and the next
        // follows once the interval has passed.
        stateTicket_ = 0;
      }
    } else if (nowMs() - stateAskedMs_ >= kStateEveryMs) {
      if (++stateAsks_ > kStateAsksMost) {
        setStatus("sent; the board is still ranking it", Status::Tone::Plain, false);
        lastId_ = 0;
      } else {
        stateAskedMs_ = nowMs();
        stateTicket_ = client_->gameState(lastId_);
      }
    }
  }
  if (tableTicket_ != 0) {
    const BoardPoll p = client_->poll(tableTicket_);
    if (p.done()) {
      table_.table = std::get<BoardTable>(p.result);
      table_.pending = false;
      table_.problem.clear();
      tableTicket_ = 0;
    } else if (!p.pending()) {
      // An earlier table is left in place, so the view can hold both old rows and the reason the
      // new ask failed.
      table_.pending = false;
      table_.problem = p.reason;
      tableTicket_ = 0;
    }
  }
  // This runs ahead of the fetch block, so a check started below is first looked at on the next
  // tick.
  if (checker_) checkStep();
  if (fetchTicket_ != 0) {
    const BoardPoll p = client_->poll(fetchTicket_);
    if (p.done()) {
      fetchTicket_ = 0;
      std::string error;
      // A folder of the player's alone (mode 0700), gone when the watch ends.
      const char* tmp = std::getenv("TMPDIR");
      // TMPDIR is used only when it is an absolute path; unset or relative, it gives way to /tmp.
      const std::string pattern =
          (tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp")) + "/brickfall-board-XXXXXX";
      // mkdtemp writes the folder's real name over the X's, so it needs a writable buffer ending
      // in a null byte. The pointer it returns points into that buffer, hence the copy into
      // fetchFolder_.
      std::vector<char> buffer(pattern.begin(), pattern.end());
      buffer.push_back('\0');
      const char* made = ::mkdtemp(buffer.data());
      if (!made) {
        fetch_ = Fetch::Failed;
        fetchProblem_ = "no private folder for the game could be made";
      } else {
        // Recorded before the journal is written, so cancelFetch() removes the folder even if the
        // write fails.
        fetchFolder_ = made;
        fetchedPath_ = fetchFolder_ + "/game.journal";
        if (writeFileSafely(fetchedPath_, std::get<BoardJournal>(p.result).text, &error)) {
          startCheck();
        } else {
          fetch_ = Fetch::Failed;
          fetchProblem_ = error;
        }
      }
    } else if (!p.pending()) {
      fetchTicket_ = 0;
      fetch_ = Fetch::Failed;
      fetchProblem_ = p.reason;
    }
  }
}

void BoardSession::setVerifier(std::string program, std::string dataDir) {
  verifierProgram_ = std::move(program);
  verifierData_ = std::move(dataDir);
}

void BoardSession::startCheck() {
  // setVerifier() has to come before the journal arrives, or every fetch ends here. When the check
  // does start, fetch_ stays Pending until checkStep() settles it.
  if (verifierProgram_.empty()) {
    fetch_ = Fetch::Failed;
    fetchProblem_ = "the game's own program cannot be found to check it";
    return;
  }
  checker_ = std::make_unique<ChildLines>();
  checkLine_.clear();
  std::string error;
  std::vector<std::string> arguments{"--verify-json", fetchedPath_};
  if (!verifierData_.empty()) {
    arguments.push_back("--data");
    arguments.push_back(verifierData_);
  }
  // One line of JSON is all it says.
  if (!checker_->start(verifierProgram_, arguments, 64 * 1024, 16 * 1024, error)) {
    checker_.reset();
    fetch_ = Fetch::Failed;
    fetchProblem_ = error;
  }
}

void BoardSession::checkStep() {
  std::vector<std::string> lines;
  checker_->take(lines, 16);
  // The first line is kept as the verdict, and later ones are taken and dropped.
  if (!lines.empty() && checkLine_.empty()) checkLine_ = lines.front();
  if (!checker_->finished()) return;
  // Copied out first, because the reset on the next line destroys the checker that holds it.
  const std::string problem = checker_->problem();
  checker_.reset();
  // With exceptions turned off, bad JSON gives a discarded value. A child that printed nothing
  // ends up there too, since an empty line does not parse.
  const nlohmann::json verdict = nlohmann::json::parse(checkLine_, nullptr, false);
  if (verdict.is_discarded() || !verdict.is_object()) {
    fetch_ = Fetch::Failed;
    fetchProblem_ = problem.empty() ? "its replay said nothing" : problem;
    return;
  }
  const auto reason = verdict.value("reason", std::string());
  // A verdict without "verified" counts as not verified.
  if (!verdict.value("verified", false)) {
    fetch_ = Fetch::Failed;
    fetchProblem_ = "it does not replay here (" + shownText(reason, 120) + ")";
    return;
  }
  // A missing score reads as -1, so it fails the comparison with any real score from the board.
  const int64_t score = verdict.value("score", int64_t(-1));
  if (score != fetchScore_) {
    fetch_ = Fetch::Failed;
    fetchProblem_ = "it replays to score " + std::to_string(score) + ", not the board's " + std::to_string(fetchScore_);
    return;
  }
  fetch_ = Fetch::Ready;
}

void BoardSession::askTable(const std::string& date) {
  // A newer request replaces the one under way, so a late answer for another date cannot land in
  // the table.
  if (tableTicket_ != 0) client_->cancel(tableTicket_);
  table_.pending = true;
  table_.problem.clear();
  tableTicket_ = client_->dayTable(date, 10, account_.name);
}

void BoardSession::fetchJournal(int64_t id, int64_t score) {
  // This must come first: it sets fetch_ to None and clears the last problem and files, so calling
  // it after the lines below would undo them.
  cancelFetch();
  fetch_ = Fetch::Pending;
  fetchScore_ = score;
  fetchTicket_ = client_->journal(id);
}

void BoardSession::cancelFetch() {
  if (fetchTicket_ != 0) client_->cancel(fetchTicket_);
  fetchTicket_ = 0;
  // The checker goes before the folder whose journal it was given. Once the folder is removed the
  // path from fetched() no longer exists, so a caller must be done with the file. With nothing
  // fetched this is harmless, and the destructor relies on that.
  checker_.reset();
  fetch_ = Fetch::None;
  fetchProblem_.clear();
  if (!fetchFolder_.empty()) {
    std::error_code ec;
    fs::remove_all(fetchFolder_, ec);
  }
  fetchFolder_.clear();
  fetchedPath_.clear();
}

}  // namespace bf
