/*
 * Talks to the board's web API through libcurl without blocking the caller. A public call checks
 * its arguments and hands a Request to the Worker, which returns a ticket at once. The worker
 * thread takes the request from the queue, drives the transfers with one multi handle, turns each
 * answer into a BoardPoll and stores it under the ticket, where a single poll takes it. Arguments
 * that fail a check also get a ticket, one that already holds a failure, so callers handle errors
 * in one place. The ticket tables are shared under a mutex, while the transfers belong to the
 * worker thread.
 */
#include "platform/board/board_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <tuple>
#include <utility>

#include "platform/outside_text.h"

namespace bf {

namespace {

using json = nlohmann::json;

// The longest wait of the worker for its sockets when nothing wakes it.
// libcurl's own timers (the timeouts) end the wait sooner, and a new request,
// a cancel or the destructor wake it at once.
constexpr int kIdlePollMs = 250;

enum class Kind { Day, Register, Submit, GameState, Table, Journal };

// Spelled out as ranges so that the answer does not depend on the locale, as isalnum's would.
bool isTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '~' || c == '-';
}

// Percent-encodes everything but the unreserved characters, for a query value.
std::string queryEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    if (isTokenChar(c)) {
      out += c;
    } else {
      // Goes through unsigned char because a negative char, shifted, would index before the table:
      // byte 0xE9 gives %E9.
      const unsigned char byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xf];
    }
  }
  return out;
}

// Checks the form and not the calendar, so a month of 99 passes. What passes holds only digits and
// hyphens.
bool datelike(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (date[i] < '0' || date[i] > '9') return false;
  return true;
}

// finish, refuse and create pass their messages through here, so the code that builds those texts
// need not limit them.
std::string reasonLine(const std::string& text) { return shownText(text, kBoardReasonMax); }

// What an answer of the board holds, read field by field; the first fault
// is kept and every later read gives a harmless value.
class Fields {
 public:
  // Both are held by reference and must outlive this object. Readers of several rows can share one
  // fault, which then names the first problem in the whole answer.
  Fields(const json& object, std::string& fault) : object_(object), fault_(fault) {}

  // Gives null for an absent key and also when the value is no object, so the readers below need
  // not test for that.
  const json* find(const char* key) const {
    if (!object_.is_object()) return nullptr;
    const auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
  }

  // Absent and null mean no value and no fault. A wrong type or a number out of range records a
  // fault and also gives no value, so only the fault tells the two apart.
  std::optional<int64_t> optionalInt(const char* key, int64_t least, int64_t most) {
    const json* value = find(key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    int64_t number = 0;
    // Unsigned values are compared before the cast, since 2^63 and above would turn negative and
    // could be misjudged by the range test. A number written as 3.0 is a float to the parser and
    // is refused.
    if (value->is_number_integer() && value->is_number_unsigned()) {
      const uint64_t n = value->get<uint64_t>();
      if (n > uint64_t(std::numeric_limits<int64_t>::max())) return bad(key);
      number = int64_t(n);
    } else if (value->is_number_integer()) {
      number = value->get<int64_t>();
    } else {
      return bad(key);
    }
    if (number < least || number > most) return bad(key);
    return number;
  }

  int64_t integer(const char* key, int64_t least, int64_t most) {
    const std::optional<int64_t> number = optionalInt(key, least, most);
    // optionalInt has already recorded a value that is there but bad, so a fault still empty here
    // means the key is absent or null.
    if (!number && fault_.empty()) fault_ = std::string("no ") + key;
    // After a fault the result is the lower bound, which stays within the range the caller named.
    return number.value_or(least);
  }

  // A string as the caller may show it: cut to `limit` characters, controls
  // and bytes that are no UTF-8 shown as '?'. Absent or null gives "".
  std::string text(const char* key, size_t limit) {
    const json* value = find(key);
    if (value == nullptr || value->is_null()) return "";
    if (!value->is_string()) {
      bad(key);
      return "";
    }
    return shownText(value->get_ref<const std::string&>(), limit);
  }

  // The raw string, for values checked by the caller (never shown as they are).
  std::string raw(const char* key, size_t limit) {
    const json* value = find(key);
    if (value == nullptr || !value->is_string()) {
      if (fault_.empty()) fault_ = std::string("no ") + key;
      return "";
    }
    const std::string& s = value->get_ref<const std::string&>();
    // Too long is a fault and not a cut, because a shortened key or token would simply be a wrong
    // one.
    if (s.size() > limit) {
      bad(key);
      return "";
    }
    return s;
  }

  // A day, YYYY-MM-DD; absent gives "" unless `required`.
  std::string date(const char* key, bool required) {
    const json* value = find(key);
    if (value == nullptr || value->is_null()) {
      if (required && fault_.empty()) fault_ = std::string("no ") + key;
      return "";
    }
    if (!value->is_string() || !datelike(value->get_ref<const std::string&>())) {
      bad(key);
      return "";
    }
    return value->get<std::string>();
  }

  bool flag(const char* key) {
    const json* value = find(key);
    if (value == nullptr || value->is_null()) return false;
    if (!value->is_boolean()) {
      bad(key);
      return false;
    }
    return value->get<bool>();
  }

 private:
  // Keeps an earlier fault in place. The nullopt it returns lets optionalInt record and return in
  // one statement.
  std::nullopt_t bad(const char* key) {
    if (fault_.empty()) fault_ = std::string("a bad ") + key;
    return std::nullopt;
  }
  const json& object_;
  std::string& fault_;
};

constexpr int64_t kMaxNumber = std::numeric_limits<int64_t>::max();
// 2147483647, the largest value a signed 32-bit integer holds.
constexpr int64_t kMaxSeed = (int64_t(1) << 31) - 1;
// Bounds each list taken from an answer. Further rows are left out without a fault.
constexpr size_t kMaxRows = 1000;

BoardRow readRow(const json& row, std::string& fault) {
  Fields f(row, fault);
  // Set before the fields are read; otherwise the fault would be "no rank", which hides the real
  // cause.
  if (!row.is_object() && fault.empty()) fault = "a row that is no object";
  BoardRow out;
  out.rank = f.integer("rank", 1, kMaxNumber);
  out.name = f.text("name", kBoardNameMax);
  out.score = f.integer("score", 0, kMaxNumber);
  out.level = f.integer("level", 0, kMaxNumber);
  out.id = f.integer("id", 0, kMaxNumber);
  out.unclocked = f.flag("unclocked");
  return out;
}

std::vector<BoardRow> readRows(const json* rows, std::string& fault) {
  std::vector<BoardRow> out;
  // A missing list is an empty one, so an answer may leave out "rows" or "around".
  if (rows == nullptr || rows->is_null()) return out;
  if (!rows->is_array()) {
    if (fault.empty()) fault = "rows that are no list";
    return out;
  }
  for (const json& row : *rows) {
    if (out.size() >= kMaxRows) break;
    out.push_back(readRow(row, fault));
  }
  return out;
}

// The answer of a request that went well, read into its result; "" or why not.
std::string readAnswer(Kind kind, const std::string& body, BoardResult& result) {
  // A journal is plain text and is taken as it came, before the JSON parse that would reject it.
  if (kind == Kind::Journal) {
    result = BoardJournal{body};
    return "";
  }
  // The false turns exceptions off: malformed text gives a discarded value, which the next line
  // tests for.
  const json answer = json::parse(body, nullptr, false);
  if (answer.is_discarded()) return "not JSON";
  if (!answer.is_object()) return "not a JSON object";
  std::string fault;
  Fields f(answer, fault);
  // The cases fill result even when a fault was found. The caller must drop it whenever the
  // returned text is not empty, as outcome does.
  switch (kind) {
    case Kind::Day: {
      BoardDay day;
      day.date = f.date("date", true);
      day.seed = f.integer("seed", 0, kMaxSeed);
      day.token = f.raw("token", 200);
      // Tested only while no fault is set, so that "no token" is not replaced by "a bad token".
      if (fault.empty() && !validBoardToken(day.token)) fault = "a bad token";
      result = day;
      break;
    }
    case Kind::Register: {
      BoardRegistered registered{f.raw("key", 256)};
      if (fault.empty() && !validBoardKey(registered.key)) fault = "a bad key";
      result = registered;
      break;
    }
    case Kind::Submit:
      result = BoardSubmitted{f.integer("id", 0, kMaxNumber)};
      break;
    case Kind::GameState: {
      BoardGameState state;
      const std::string word = f.raw("state", 16);
      if (word == "queued") {
        state.state = BoardGameState::State::Queued;
      } else if (word == "ranked") {
        state.state = BoardGameState::State::Ranked;
      } else if (word == "refused") {
        state.state = BoardGameState::State::Refused;
      } else if (fault.empty()) {
        // An absent state has already left "no state" as the fault; this one is for a word that is
        // none of the three.
        fault = "a bad state";
      }
      state.reason = f.text("reason", kBoardReasonMax);
      // These may be missing without a fault and then stay empty, unlike the rank and score of a
      // table row, which must be there.
      state.rank = f.optionalInt("rank", 1, kMaxNumber);
      state.count = f.optionalInt("count", 0, kMaxNumber);
      state.score = f.optionalInt("score", 0, kMaxNumber);
      state.level = f.optionalInt("level", 0, kMaxNumber);
      state.name = f.text("name", kBoardNameMax);
      state.date = f.date("date", false);
      state.unclocked = f.flag("unclocked");
      result = state;
      break;
    }
    case Kind::Table: {
      BoardTable table;
      table.date = f.date("date", true);
      table.count = f.integer("count", 0, kMaxNumber);
      table.rows = readRows(f.find("rows"), fault);
      table.around = readRows(f.find("around"), fault);
      result = table;
      break;
    }
    // Dealt with before the switch, and listed so that the switch names each Kind.
    case Kind::Journal:
      break;
  }
  return fault;
}

// The board's own words on a refusal, when its answer carries any.
std::string boardWords(const std::string& body) {
  const json answer = json::parse(body, nullptr, false);
  // A body that is not JSON parses to a discarded value, which is no object either, so an HTML
  // error page ends here.
  if (!answer.is_object()) return "";
  // The first of these keys to hold a non-empty string wins, even if a later one says more.
  for (const char* key : {"error", "reason", "message"}) {
    const auto it = answer.find(key);
    if (it != answer.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
      return ": " + quotedText(it->get_ref<const std::string&>());
  }
  return "";
}

// Chooses fixed wording where the status alone explains the refusal and adds the board's own words
// elsewhere. For example, 404 reads differently for a table, a game and any other request, since
// only the last points to a wrong address.
std::string refusal(Kind kind, long status, const std::string& body) {
  const std::string words = boardWords(body);
  switch (status) {
    case 400:
      return "the board refused the request" + words;
    case 401:
      return "the board does not know this player's key (401)";
    case 404:
      if (kind == Kind::Table) return "the board has no table for that day";
      if (kind == Kind::GameState || kind == Kind::Journal) return "the board has no such game";
      return "the board has no such page (404); is the address right?";
    case 409:
      if (kind == Kind::Register) return "name taken";
      // A 409 to anything but a registration falls through to the general line at the end.
      break;
    case 413:
      return "the journal is larger than the board takes (413)";
    case 429:
      return "the board is taking no more from this address for now; try again later (429)";
    default:
      break;
  }
  if (status >= 500) return "the board failed (" + std::to_string(status) + ")" + words;
  return "the board answered " + std::to_string(status) + words;
}

// Whole mebibytes are shown as MB and the rest as KB rounded up: 1048576 gives "1 MB", 1500 gives
// "2 KB" and 1572864 gives "1536 KB".
std::string kilobytes(size_t bytes) {
  return bytes >= (size_t(1) << 20) && bytes % (size_t(1) << 20) == 0
             ? std::to_string(bytes >> 20) + " MB"
             : std::to_string((bytes + 1023) / 1024) + " KB";
}

// Whole seconds are shown as such and the rest exactly: 10000 gives "10 s", 1500 gives "1500 ms".
std::string seconds(std::chrono::milliseconds ms) {
  const auto count = ms.count();
  if (count % 1000 == 0) return std::to_string(count / 1000) + " s";
  return std::to_string(count) + " ms";
}

}  // namespace

// The worker thread and everything it shares with the caller's thread. The
// mutex guards the tables below; it is never held while libcurl runs.
class BoardClient::Worker {
 public:
  Worker(std::string url, const Options& options) : url_(std::move(url)), options_(options) {
    // The multi handle must exist before the thread starts, because run uses it in its first
    // round. Starting the thread in the body also means that every member is initialized by then.
    multi_ = curl_multi_init();
    thread_ = std::thread([this] { run(); });
  }

  ~Worker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Two flags tell the thread to stop: run reads this one under the mutex between rounds, and
      // onProgress reads stopFlag_ in the middle of a transfer. Both are set before the wake, so
      // the woken thread finds them.
      stopping_ = true;
    }
    stopFlag_ = true;
    wake();
    // The join must come before the cleanup, since the thread takes its remaining transfers off
    // the multi handle as it ends.
    if (thread_.joinable()) thread_.join();
    curl_multi_cleanup(multi_);
  }

  const std::string& url() const { return url_; }
  const Options& options() const { return options_; }

  struct Request {
    Kind kind = Kind::Day;
    std::string path;  // after the board's URL
    bool post = false;
    std::string body;
    std::string contentType;
    std::string key;  // for the Authorization header, when not empty
  };

  Ticket post(Request request) {
    Ticket ticket;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ticket = nextTicket_++;
      // Counts waiting and running requests only. Finished results that nobody has polled do not
      // use up the limit.
      if (outstandingLocked() >= options_.maxOutstanding) {
        Entry& entry = entries_[ticket];
        entry.stage = Stage::Finished;
        entry.outcome.status = BoardPoll::Status::Failed;
        entry.outcome.reason = "too many requests to the board at once; try again later";
        return ticket;
      }
      // The entry and the queue item are added under one lock, so run cannot find one without the
      // other.
      entries_[ticket].stage = Stage::Waiting;
      waiting_.emplace_back(ticket, std::move(request));
    }
    // Called after the lock is released, so that the woken thread does not run straight into it.
    wake();
    return ticket;
  }

  // Gives a failure the same form as a request that went out: a ticket whose first poll returns
  // the reason. Nothing is queued and the worker is not woken.
  Ticket refuse(std::string reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Ticket ticket = nextTicket_++;
    Entry& entry = entries_[ticket];
    entry.stage = Stage::Finished;
    entry.outcome.status = BoardPoll::Status::Failed;
    entry.outcome.reason = reasonLine(reason);
    return ticket;
  }

  BoardPoll poll(Ticket ticket) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(ticket);
    BoardPoll poll;
    // A ticket that is unknown, cancelled or already taken gets a default BoardPoll.
    if (it == entries_.end()) return poll;
    if (it->second.stage != Stage::Finished) {
      poll.status = BoardPoll::Status::Pending;
      return poll;
    }
    poll = std::move(it->second.outcome);
    // A result is handed over once. Erasing the entry keeps the table from growing, and a second
    // poll of this ticket finds nothing.
    entries_.erase(it);
    return poll;
  }

  // What is left to do depends on the stage. A waiting request is dropped from the queue, a
  // finished one needs nothing more, and a running one is passed to the worker thread, which alone
  // may release a transfer.
  void cancel(Ticket ticket) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      const auto it = entries_.find(ticket);
      if (it == entries_.end()) return;
      const Stage stage = it->second.stage;
      // Set before the entry goes. The transfer holds its own share of the flag, so onProgress can
      // see the cancel even while libcurl is at work, ahead of the next round of run.
      it->second.cancelled->store(true);
      entries_.erase(it);
      if (stage == Stage::Waiting) {
        waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                      [ticket](const auto& w) { return w.first == ticket; }),
                       waiting_.end());
        // No wake is needed, since the worker never saw this request.
        return;
      }
      if (stage != Stage::Running) return;
      cancelled_.push_back(ticket);
    }
    wake();
  }

  size_t outstanding() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return outstandingLocked();
  }

 private:
  enum class Stage { Waiting, Running, Finished };
  struct Entry {
    Stage stage = Stage::Waiting;
    BoardPoll outcome;
    // Shared because cancel erases the entry while the transfer may still be reading the flag.
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
  };

  // One request on the wire; lives on the worker thread alone.
  struct Transfer {
    Ticket ticket = 0;
    Request request;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string received;
    size_t cap = 0;
    bool overCap = false;
    const std::atomic<bool>* stop = nullptr;  // the worker's stopping flag
    std::shared_ptr<const std::atomic<bool>> cancelled;  // its ticket's
  };

  // The caller must hold mutex_. outstanding and post both count through here, and post already
  // has the lock, which a std::mutex does not allow it to take twice.
  size_t outstandingLocked() const {
    size_t count = 0;
    for (const auto& [ticket, entry] : entries_) count += entry.stage != Stage::Finished;
    return count;
  }

  // One of the few libcurl calls that may come from another thread while the worker sits in
  // curl_multi_poll.
  void wake() { curl_multi_wakeup(multi_); }

  static size_t onBytes(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // received never grows past cap, so the subtraction cannot wrap. With a cap of 100 and 90
    // bytes held, a piece of 11 is refused whole.
    if (bytes > t.cap - t.received.size()) {
      // Lets outcome tell an answer that was too large from other write errors.
      t.overCap = true;
      return CURL_WRITEFUNC_ERROR;
    }
    t.received.append(data, bytes);
    return bytes;
  }

  static int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const Transfer& t = *static_cast<const Transfer*>(user);
    // Nonzero stops the transfer at once, in the middle of libcurl's work.
    return t.cancelled->load() || t.stop->load() ? 1 : 0;
  }

  // On false the caller still has to call release: whatever was made so far is stored in t.
  bool start(Transfer& t) {
    t.easy = curl_easy_init();
    if (t.easy == nullptr) return false;
    // Both carry a whole journal, one down and one up, so both get the longer-named journal
    // timeout. Only the download gets the journal's size cap, because a submit is answered with
    // ordinary JSON.
    const bool journal = t.request.kind == Kind::Journal || t.request.kind == Kind::Submit;
    t.cap = t.request.kind == Kind::Journal ? options_.journalBytes : options_.answerBytes;
    const std::string address = url_ + t.request.path;
    CURL* e = t.easy;
    // libcurl copies this string, so the local address may go when start returns.
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    // run finds the way back from a finished easy handle to its Transfer through this pointer. The
    // Transfer must therefore stay where it is, which the unique_ptr in running ensures.
    curl_easy_setopt(e, CURLOPT_PRIVATE, &t);
    // Keeps libcurl from using signals for its timeouts, which does not work in a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // A request stopped while the name is still being looked up does not
    // wait for the lookup to end.
    curl_easy_setopt(e, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Questions may follow a board that moved (to http or https only); a
    // post never follows, so the key and the journal go only where asked.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, t.request.post ? 0L : 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    // An empty proxy string makes libcurl ignore the proxy variables of the environment; leaving
    // the option unset would let it use them.
    if (!options_.proxyFromEnvironment) curl_easy_setopt(e, CURLOPT_PROXY, "");
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, long(options_.connectTimeout.count()));
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS,
                     long((journal ? options_.journalTimeout : options_.answerTimeout).count()));
    // An answer that says it is larger than the cap is refused before its
    // body comes; one that does not say is cut by onBytes.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(t.cap));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Worker::onBytes);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // libcurl leaves the progress callback off by default. Without this line onProgress would
    // never run, and a cancel could not stop a transfer in the middle.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Worker::onProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_USERAGENT, "brickfall");
    // The list copies each string, so the temporaries built for the next two headers may go at
    // once. The list itself must last as long as the transfer, hence its place in t.
    t.headers = curl_slist_append(t.headers, t.request.kind == Kind::Journal ? "Accept: text/plain"
                                                                             : "Accept: application/json");
    if (!t.request.contentType.empty())
      t.headers = curl_slist_append(t.headers, ("Content-Type: " + t.request.contentType).c_str());
    if (!t.request.key.empty())
      t.headers = curl_slist_append(t.headers, ("Authorization: Bearer " + t.request.key).c_str());
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    if (t.request.post) {
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      // Giving the size keeps libcurl from measuring the body up to its first zero byte.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(t.request.body.size()));
      // libcurl does not copy the body here but reads it while sending, so t.request.body must
      // stay unchanged until release.
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, t.request.body.data());
    }
    return curl_multi_add_handle(multi_, e) == CURLM_OK;
  }

  // The easy handle leaves the multi handle before it is cleaned up, and the header list goes last
  // because the easy handle points to it. Setting both to null makes a second call do nothing.
  void release(Transfer& t) {
    if (t.easy != nullptr) {
      curl_multi_remove_handle(multi_, t.easy);
      curl_easy_cleanup(t.easy);
      t.easy = nullptr;
    }
    curl_slist_free_all(t.headers);
    t.headers = nullptr;
  }

  // Starts as Failed and becomes Done only at the very end, so each early return needs to set just
  // the reason. The transport is judged first, then the HTTP status, then the contents.
  BoardPoll outcome(Transfer& t, CURLcode code) {
    BoardPoll poll;
    poll.status = BoardPoll::Status::Failed;
    long status = 0;
    // Asked only after a complete exchange, so httpStatus is 0 for requests that failed on the
    // way.
    if (code == CURLE_OK) curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    poll.httpStatus = status;
    const Kind kind = t.request.kind;
    const bool journal = kind == Kind::Journal || kind == Kind::Submit;
    switch (code) {
      case CURLE_OK:
        break;
      case CURLE_WRITE_ERROR:
      case CURLE_FILESIZE_EXCEEDED:
        // onBytes' refusal arrives as a write error with overCap set; a size announced beforehand
        // arrives as the second code. Both mean the same to the player.
        poll.reason = t.overCap || code == CURLE_FILESIZE_EXCEEDED
                          ? "the board's answer was larger than " + kilobytes(t.cap)
                          : "the board's answer could not be kept";
        return poll;
      case CURLE_OPERATION_TIMEDOUT: {
        // libcurl reports both timeouts with one code. A connect time of zero means that no
        // connection was made, so the message names the connect timeout; otherwise it names the
        // time for the whole answer.
        curl_off_t connected = 0;
        curl_easy_getinfo(t.easy, CURLINFO_CONNECT_TIME_T, &connected);
        poll.reason = connected > 0 ? "the board did not answer within " +
                                          seconds(journal ? options_.journalTimeout : options_.answerTimeout)
                                    : "the board could not be reached within " + seconds(options_.connectTimeout);
        return poll;
      }
      case CURLE_COULDNT_RESOLVE_HOST:
      case CURLE_COULDNT_RESOLVE_PROXY:
        poll.reason = "the board's host name could not be found";
        return poll;
      case CURLE_COULDNT_CONNECT:
        poll.reason = "could not connect to the board";
        return poll;
      case CURLE_UNSUPPORTED_PROTOCOL:
        poll.reason = "the board sent us to an address that is not http or https";
        return poll;
      case CURLE_TOO_MANY_REDIRECTS:
        poll.reason = "the board sent us elsewhere too many times";
        return poll;
      case CURLE_ABORTED_BY_CALLBACK:
        poll.reason = "cancelled";
        return poll;
      case CURLE_PEER_FAILED_VERIFICATION:
        poll.reason = "the board's certificate could not be trusted";
        return poll;
      default:
        // libcurl's own words for its codes: fixed text, no outside bytes.
        poll.reason = std::string("the request to the board failed: ") + curl_easy_strerror(code);
        return poll;
    }
    // 201 and 202 are what the board says to a new player and a stored game;
    // a plain 200 means the same there.
    const bool expected = status == 200 || (kind == Kind::Register && status == 201) ||
                          (kind == Kind::Submit && status == 202);
    // For example, 202 passes for a submit but goes to refusal for a registration.
    if (!expected) {
      poll.reason = refusal(kind, status, t.received);
      return poll;
    }
    const std::string fault = readAnswer(kind, t.received, poll.result);
    if (!fault.empty()) {
      // readAnswer may have stored fields it read around the fault, and those must not reach the
      // caller.
      poll.result = std::monostate{};
      poll.reason = "the board's answer could not be read (" + fault + ")";
      return poll;
    }
    poll.status = BoardPoll::Status::Done;
    return poll;
  }

  void finish(Transfer& t, BoardPoll poll) {
    // The text is shortened before the lock is taken, to keep the time under it brief.
    poll.reason = reasonLine(poll.reason);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(t.ticket);
    // A ticket cancelled meanwhile is gone: its outcome is dropped.
    if (it == entries_.end()) return;
    it->second.stage = Stage::Finished;
    it->second.outcome = std::move(poll);
  }

  // Each round takes cancels and new requests under the lock, acts on them without it, lets
  // libcurl work, stores what has finished and then sleeps. The map of running transfers is local
  // to this thread and needs no lock.
  void run() {
    std::map<Ticket, std::unique_ptr<Transfer>> running;
    for (;;) {
      std::vector<std::tuple<Ticket, Request, std::shared_ptr<const std::atomic<bool>>>> starting;
      std::vector<Ticket> cancelled;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) break;
        // The swap takes the whole list and leaves the shared one empty, so the releases below can
        // run unlocked.
        cancelled.swap(cancelled_);
        // Those picked in this loop count too, as they are not in running yet: with a limit of 4
        // and 3 running, one more is taken and the rest wait.
        while (running.size() + starting.size() < options_.maxParallel && !waiting_.empty()) {
          // The entry is there, because cancel removes a waiting request from the queue and the
          // table under one lock.
          Entry& entry = entries_[waiting_.front().first];
          entry.stage = Stage::Running;
          starting.emplace_back(waiting_.front().first, std::move(waiting_.front().second), entry.cancelled);
          waiting_.pop_front();
        }
      }
      for (Ticket ticket : cancelled) {
        const auto it = running.find(ticket);
        // The transfer may have finished and been released after the cancel was queued, in which
        // case nothing is left to do.
        if (it == running.end()) continue;
        release(*it->second);
        running.erase(it);
      }
      for (auto& [ticket, request, cancelFlag] : starting) {
        auto t = std::make_unique<Transfer>();
        t->ticket = ticket;
        t->request = std::move(request);
        t->stop = &stopFlag_;
        t->cancelled = std::move(cancelFlag);
        if (!start(*t)) {
          BoardPoll poll;
          poll.status = BoardPoll::Status::Failed;
          poll.reason = "the request to the board could not be started";
          // Stores the failure so that the ticket does not stay pending. release then frees what
          // start had made before it gave up.
          finish(*t, std::move(poll));
          release(*t);
          continue;
        }
        running.emplace(ticket, std::move(t));
      }
      int active = 0;
      curl_multi_perform(multi_, &active);
      int left = 0;
      // One perform can complete several transfers, so the messages are read until none is left.
      while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* t = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
        if (t == nullptr) continue;
        // Copied out now, because the message is no longer valid once release removes the handle.
        const CURLcode code = message->data.result;
        finish(*t, outcome(*t, code));
        // Kept apart because the erase destroys *t, and the key must outlive it.
        const Ticket ticket = t->ticket;
        release(*t);
        running.erase(ticket);
      }
      // A wake sent while this thread was busy above is not lost: libcurl remembers it and this
      // call returns at once.
      curl_multi_poll(multi_, nullptr, 0, kIdlePollMs, nullptr);
    }
    // Reached only by stopping. Entries of these transfers stay unfinished, as nobody can poll
    // them any more.
    for (auto& [ticket, t] : running) release(*t);
  }

  const std::string url_;
  const Options options_;
  CURLM* multi_ = nullptr;
  mutable std::mutex mutex_;
  std::map<Ticket, Entry> entries_;
  std::deque<std::pair<Ticket, Request>> waiting_;
  // Tickets whose transfers are running and have to be stopped by the worker thread. Their entries
  // are already gone.
  std::vector<Ticket> cancelled_;
  Ticket nextTicket_ = 1;
  bool stopping_ = false;
  std::atomic<bool> stopFlag_{false};
  std::thread thread_;
};

namespace {

std::once_flag curlReady;

// "http://host[:port][/prefix]" or https, without a trailing '/': "" and
// `why` when it is not one the client asks.
std::string boardUrl(std::string_view given, std::string& why) {
  std::string url(given);
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (url.size() > 2000) {
    why = "the board's address is too long";
    return "";
  }
  for (char c : url) {
    // Rejects spaces, controls and DEL. A '?' or '#' would turn the API path appended later into
    // part of a query or fragment.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '?' || c == '#') {
      why = "the board's address " + quotedText(given) + " holds a character no address of a board has";
      return "";
    }
  }
  CURLU* parts = curl_url();
  const CURLUcode parsed = curl_url_set(parts, CURLUPART_URL, url.c_str(), 0);
  char* scheme = nullptr;
  char* host = nullptr;
  char* user = nullptr;
  if (parsed == CURLUE_OK) {
    // Parts the address lacks leave their pointer null, which is how hasUser below learns whether
    // a user name was given.
    curl_url_get(parts, CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parts, CURLUPART_HOST, &host, 0);
    curl_url_get(parts, CURLUPART_USER, &user, 0);
  }
  // Copied before curl_free, since the text belongs to libcurl.
  const std::string schemeText = scheme != nullptr ? scheme : "";
  const bool hasHost = host != nullptr && host[0] != '\0';
  const bool hasUser = user != nullptr;
  curl_free(scheme);
  curl_free(host);
  curl_free(user);
  curl_url_cleanup(parts);
  const size_t colon = url.find("://");
  // The scheme as it was typed. An address without "://", such as a bare host and port, gives ""
  // here and is refused below.
  std::string written = colon == std::string::npos ? "" : url.substr(0, colon);
  std::transform(written.begin(), written.end(), written.begin(), [](char c) { return char(std::tolower(c)); });
  // Comparing the typed scheme with the parsed one makes sure that both readings of the address
  // agree.
  if (parsed != CURLUE_OK || !hasHost || (written != "http" && written != "https") || schemeText != written) {
    why = "the board's address " + quotedText(given) + " is not an http:// or https:// address";
    return "";
  }
  if (hasUser) {
    why = "the board's address " + quotedText(given) + " carries a user name; a key is sent instead";
    return "";
  }
  return url;
}

}  // namespace

std::unique_ptr<BoardClient> BoardClient::create(std::string_view url, std::string& why) {
  return create(url, Options{}, why);
}

std::unique_ptr<BoardClient> BoardClient::create(std::string_view url, const Options& options,
                                                 std::string& why) {
  bool ready = true;
  std::call_once(curlReady, [&ready] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  if (!ready) {
    why = "the network library could not be started";
    return nullptr;
  }
  std::string base = boardUrl(url, why);
  // An empty result is the sign of refusal, and boardUrl has then filled in why. An address of
  // nothing but slashes ends here too, since no host remains.
  if (base.empty()) {
    why = reasonLine(why);
    return nullptr;
  }
  Options checked = options;
  // With a limit of 0, run would never take a request off the queue and tickets would stay pending
  // for good.
  checked.maxParallel = std::max<size_t>(checked.maxParallel, 1);
  return std::unique_ptr<BoardClient>(new BoardClient(std::make_unique<Worker>(std::move(base), checked)));
}

BoardClient::BoardClient(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}
// Defined here, where Worker is a complete type, as unique_ptr needs that to delete it. The
// deletion stops and joins the thread, so no request outlives the client.
BoardClient::~BoardClient() = default;

const std::string& BoardClient::url() const { return worker_->url(); }

BoardClient::Ticket BoardClient::day() {
  Worker::Request request;
  request.kind = Kind::Day;
  request.path = "/api/v1/day";
  return worker_->post(std::move(request));
}

BoardClient::Ticket BoardClient::registerPlayer(std::string_view name) {
  // Checked here, so that a name the board would not take costs no request.
  if (!validBoardName(name))
    return worker_->refuse("a name on the board is 1 to 16 characters, none of them a control");
  Worker::Request request;
  request.kind = Kind::Register;
  request.path = "/api/v1/players";
  request.post = true;
  request.contentType = "application/json";
  // Building the body as JSON escapes quotes and backslashes in the name, which pasted text would
  // not.
  request.body = json{{"name", trimmedBoardName(name)}}.dump();
  return worker_->post(std::move(request));
}

// The size is checked before the journal is copied into the request. The key travels in a header
// and is left out of the path and body.
BoardClient::Ticket BoardClient::submitGame(std::string_view key, std::string_view journal) {
  if (!validBoardKey(key)) return worker_->refuse("the player's key for this board is damaged");
  if (journal.size() > kBoardJournalMax)
    return worker_->refuse("the journal is larger than the board takes (" + kilobytes(kBoardJournalMax) + ")");
  if (journal.empty()) return worker_->refuse("the journal is empty");
  Worker::Request request;
  request.kind = Kind::Submit;
  request.path = "/api/v1/games";
  request.post = true;
  request.contentType = "text/plain";
  // Both views are copied, because the worker thread reads the request after this call has
  // returned and the caller's text may be gone.
  request.key = std::string(key);
  request.body = std::string(journal);
  return worker_->post(std::move(request));
}

BoardClient::Ticket BoardClient::gameState(int64_t id) {
  if (id < 0) return worker_->refuse("no such game");
  Worker::Request request;
  request.kind = Kind::GameState;
  request.path = "/api/v1/games/" + std::to_string(id);
  return worker_->post(std::move(request));
}

BoardClient::Ticket BoardClient::dayTable(std::string_view date, int top, std::string_view around) {
  if (!datelike(date)) return worker_->refuse("a day is written YYYY-MM-DD");
  // A negative count is taken as 0 instead of being refused.
  if (top < 0) top = 0;
  Worker::Request request;
  request.kind = Kind::Table;
  // The date needs no escaping after datelike has passed it.
  request.path = "/api/v1/days/" + std::string(date) + "?top=" + std::to_string(top);
  if (!around.empty()) {
    if (!validBoardName(around))
      return worker_->refuse("a name on the board is 1 to 16 characters, none of them a control");
    // A name may hold characters that mean something in a query, so it is escaped: "A B" becomes
    // "A%20B", and an '&' cannot start another parameter.
    request.path += "&around=" + queryEscaped(trimmedBoardName(around));
  }
  return worker_->post(std::move(request));
}

BoardClient::Ticket BoardClient::journal(int64_t id) {
  // Ids are read from answers as 0 or more, so a negative one cannot name a game.
  if (id < 0) return worker_->refuse("no such game");
  Worker::Request request;
  request.kind = Kind::Journal;
  request.path = "/api/v1/games/" + std::to_string(id) + "/journal";
  return worker_->post(std::move(request));
}

BoardPoll BoardClient::poll(Ticket ticket) { return worker_->poll(ticket); }
void BoardClient::cancel(Ticket ticket) { worker_->cancel(ticket); }
size_t BoardClient::outstanding() const { return worker_->outstanding(); }

}  // namespace bf
