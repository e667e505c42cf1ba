/*
 * Serves the board over HTTP with libmicrohttpd, whose pool threads call in several times per
 * request. The first call sees the headers and can refuse at once, further calls bring pieces of
 * the body, and the last one routes the request and queues the answer; a completion callback then
 * logs and frees it. Threads share the rate limiters, the count of running uploads and a cache of
 * finished bodies, guarded by mutexes or atomics. Cached bodies hold only while the ranking stamps
 * they were built under are still current.
 */
#include "board/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <nlohmann/json.hpp>

#include "board/crypto.h"
#include "board/pages.h"
#include "board/text.h"

namespace board {

// One request's state between the library's calls: made in handle's first call, reached through
// the library's state pointer and deleted in completed. `status` and `bytes` are set by send and
// serve the log line.
struct BoardServer::Request {
  std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
  std::string method, path, address;
  std::string body;
  size_t bodyBytesSeen = 0;  // including what was dropped past the cap
  bool bodyTooBig = false;
  bool isUpload = false;     // a journal: holds one of the upload places
  std::optional<Player> player;
  unsigned status = 0;
  size_t bytes = 0;
};

namespace {

// The handlers return int, and C++ does not turn an int into the library's enum by itself.
MHD_Result toResult(int r) { return r == MHD_YES ? MHD_YES : MHD_NO; }

// The library is C and calls plain functions; `cls` is the BoardServer that start passed to
// MHD_start_daemon.
MHD_Result accessCallback(void* cls, MHD_Connection* connection, const char* url, const char* method,
                          const char*, const char* uploadData, size_t* uploadSize, void** state) {
  return toResult(static_cast<BoardServer*>(cls)->handle(connection, url, method, uploadData, uploadSize, state));
}

void completedCallback(void* cls, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
  static_cast<BoardServer*>(cls)->completed(state);
}

// For the rate limits: a steady clock does not jump when the system time is set, so buckets
// neither fill at once nor stall.
double steadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Gives "?" when the address is unknown or of another family; such clients then share one rate
// bucket.
std::string clientAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "?";
  char buf[INET6_ADDRSTRLEN] = "?";
  const sockaddr* sa = info->client_addr;
  if (sa->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, buf, sizeof buf);
  else if (sa->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, buf, sizeof buf);
  return buf;
}

bool isLoopback(const std::string& address) {
  in_addr a4 {};
  if (inet_pton(AF_INET, address.c_str(), &a4) == 1) return (ntohl(a4.s_addr) >> 24) == 127;
  in6_addr a6 {};
  if (inet_pton(AF_INET6, address.c_str(), &a6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&a6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&a6) && a6.s6_addr[12] == 127;
}

// Digits only, so signs and spaces are refused, and at most 15 of them, which cannot overflow
// int64_t. The listening port and `top` are parsed here too.
std::optional<int64_t> parseId(std::string_view s) {
  if (s.empty() || s.size() > 15) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::string header(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
  return v ? v : "";
}

// A longer value is cut to 200 bytes, not refused; a missing one looks the same as an empty one.
std::string argument(MHD_Connection* c, const char* name) {
  const char* v = MHD_lookup_connection_value(c, MHD_GET_ARGUMENT_KIND, name);
  return v ? std::string(v).substr(0, 200) : "";
}

// The player's key from "Authorization: Bearer KEY": 64 hex digits.
std::optional<std::string> bearerKey(MHD_Connection* c) {
  std::string auth = header(c, MHD_HTTP_HEADER_AUTHORIZATION);
  if (auth.size() != 7 + 64 || strncasecmp(auth.c_str(), "Bearer ", 7) != 0) return std::nullopt;
  std::string key = auth.substr(7);
  for (char ch : key)
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return std::nullopt;
  // The key is looked up by a hash of its text, so without this step the same key in capitals
  // would give another hash and find no player.
  for (char& ch : key) ch = char(std::tolower(static_cast<unsigned char>(ch)));
  return key;
}

std::string timestamp() {
  int64_t ms = nowMs();
  time_t seconds = time_t(ms / 1000);
  struct tm tm {};
  // Pool threads log at the same time, and gmtime_r writes to the caller's struct where gmtime
  // would share one.
  gmtime_r(&seconds, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms % 1000));
  return buf;
}

}  // namespace

// Takes the header into account only when the peer itself is on loopback; otherwise, and for an
// empty, overlong or unreadable header, the peer's own address stands. From "A, B" it takes B.
std::string forwardedClient(const std::string& peer, std::string_view forwardedFor) {
  if (forwardedFor.empty() || forwardedFor.size() > 1000 || !isLoopback(peer)) return peer;
  // The proxy in front adds the address it was reached from last; whatever
  // came before it was written by the client and proves nothing.
  size_t comma = forwardedFor.rfind(',');
  std::string_view last = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
  while (!last.empty() && (last.front() == ' ' || last.front() == '\t')) last.remove_prefix(1);
  while (!last.empty() && (last.back() == ' ' || last.back() == '\t')) last.remove_suffix(1);
  std::string text(last);
  char buf[INET6_ADDRSTRLEN] = "";
  in_addr a4 {};
  in6_addr a6 {};
  // Parsing and printing again gives each address one spelling, so a client does not get a second
  // bucket from another way of writing the same IPv6 address.
  if (inet_pton(AF_INET, text.c_str(), &a4) == 1) return inet_ntop(AF_INET, &a4, buf, sizeof buf) ? buf : peer;
  if (inet_pton(AF_INET6, text.c_str(), &a6) == 1) return inet_ntop(AF_INET6, &a6, buf, sizeof buf) ? buf : peer;
  return peer;
}

// A token bucket per address: tokens flow in with time up to `burst_`, and each allowed request
// takes one. At 20 posts a minute a token takes 3 seconds, so after a burst of 20 the next post
// has to wait about that long.
bool RateLimiter::allow(const std::string& address, double now) {
  if (perSecond_ <= 0) return true;
  std::lock_guard lock(mutex_);
  // The sweep runs only past 100000 addresses. A bucket that has refilled is equal to a new one,
  // so dropping it changes no later decision.
  if (buckets_.size() > 100000) {
    // Forget the addresses whose buckets have filled up again.
    for (auto it = buckets_.begin(); it != buckets_.end();)
      it = it->second.tokens + (now - it->second.at) * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
  }
  // A new address starts with a full bucket; for a known one try_emplace leaves the stored bucket
  // as it is.
  auto [it, fresh] = buckets_.try_emplace(address, Bucket{burst_, now});
  Bucket& b = it->second;
  b.tokens = std::min(burst_, b.tokens + (now - b.at) * perSecond_);
  b.at = now;
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

// Reads may burst to two seconds' worth, posts to a minute's worth: 50 reads a second give a
// bucket of 100. The floor of 1 matters because a smaller bucket could never hold the whole token
// a request needs. Both limiters read `settings_`, so the class has to declare it before them.
BoardServer::BoardServer(Store& store, ServerSettings settings)
    : store_(store),
      settings_(std::move(settings)),
      reads_(settings_.readsPerSecond, std::max(1.0, settings_.readsPerSecond * 2)),
      posts_(settings_.postsPerMinute / 60.0, std::max(1.0, settings_.postsPerMinute)) {}

BoardServer::~BoardServer() { stop(); }

bool BoardServer::start(std::string& error) {
  const std::string& listen = settings_.listen;
  // The last colon is taken because an IPv6 host has colons of its own: "[::1]:8080" splits into
  // "[::1]" and "8080".
  size_t colon = listen.rfind(':');
  if (colon == std::string::npos) {
    error = "--listen takes HOST:PORT";
    return false;
  }
  std::string host = listen.substr(0, colon);
  std::optional<int64_t> port = parseId(listen.substr(colon + 1));
  if (!port || *port > 65535) {
    error = "--listen: the port is not a number from 0 to 65535";
    return false;
  }
  sockaddr_storage address {};
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO | MHD_USE_ERROR_LOG;
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&address);
    a6->sin6_family = AF_INET6;
    a6->sin6_port = htons(uint16_t(*port));
    if (inet_pton(AF_INET6, host.substr(1, host.size() - 2).c_str(), &a6->sin6_addr) != 1) {
      error = "--listen: not an IPv6 address";
      return false;
    }
    flags |= MHD_USE_IPv6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&address);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(uint16_t(*port));
    // Of host names only "localhost" is understood; others are not resolved and end in the error.
    if (inet_pton(AF_INET, (host == "localhost" ? std::string("127.0.0.1") : host).c_str(), &a4->sin_addr) != 1) {
      error = "--listen: not an IPv4 address (or [IPv6])";
      return false;
    }
  }
  // The options are variadic, so each value must have exactly the type the library reads: hence
  // the size_t cast and the unsigned 1024u. A change of type in the settings fields needs the same
  // care.
  daemon_ = MHD_start_daemon(
      flags, 0, nullptr, nullptr, &accessCallback, this, MHD_OPTION_SOCK_ADDR, &address,
      MHD_OPTION_THREAD_POOL_SIZE, settings_.threads, MHD_OPTION_CONNECTION_LIMIT, settings_.connectionLimit,
      MHD_OPTION_CONNECTION_TIMEOUT, settings_.idleTimeoutSeconds, MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      size_t(64 * 1024), MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u, MHD_OPTION_NOTIFY_COMPLETED, &completedCallback,
      this, MHD_OPTION_END);
  if (!daemon_) {
    error = "cannot listen on " + listen;
    return false;
  }
  // With port 0 the system picks a free port, so the real one is asked of the daemon; main prints
  // it.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info ? info->port : int(*port);
  return true;
}

// MHD_stop_daemon returns after the library's threads have ended, so no handler runs afterwards.
// Clearing the pointer lets the destructor call this again without harm.
void BoardServer::stop() {
  if (daemon_) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
}

int BoardServer::handle(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
                        size_t* uploadSize, void** state) {
  // The library hands over a null state on a request's first call; setting it is what tells the
  // later calls apart. No body has arrived yet at this point.
  if (!*state) {
    auto* r = new Request;
    *state = r;
    r->method = method;
    r->path = url;
    r->address = clientAddress(connection);
    if (settings_.trustProxy) r->address = forwardedClient(r->address, header(connection, "X-Forwarded-For"));
    return begin(connection, *r);
  }
  Request& r = *static_cast<Request*>(*state);
  if (*uploadSize > 0) {
    // A body trickled in slowly enough never meets the idle timeout: its whole time is bounded too.
    if (std::chrono::steady_clock::now() - r.started > std::chrono::seconds(settings_.bodySeconds)) return MHD_NO;
    size_t cap = r.isUpload ? settings_.maxJournalBytes : settings_.maxSmallBody;
    // Counts dropped bytes as well, because the body is emptied once it passes the cap and its own
    // size no longer tells how much came.
    r.bodyBytesSeen += *uploadSize;
    // Past the cap the memory is given back but reading goes on, so that answer can still send a
    // proper 413. With a cap of 8388608 bytes, that holds up to 16777216; beyond it the connection
    // is cut.
    if (r.bodyBytesSeen > cap) {
      r.bodyTooBig = true;
      r.body.clear();
      r.body.shrink_to_fit();
      // A body sent without a length is cut off: past twice the cap the
      // connection is dropped rather than read on.
      if (r.bodyBytesSeen > 2 * cap) return MHD_NO;
    } else {
      r.body.append(uploadData, *uploadSize);
    }
    *uploadSize = 0;
    // The size was set to 0 to report the piece as consumed; the library would otherwise offer the
    // same bytes again.
    return MHD_YES;
  }
  return answer(connection, r);
}

void BoardServer::completed(void** state) {
  auto* r = static_cast<Request*>(*state);
  if (!r) return;
  *state = nullptr;
  // The upload place is returned here and not in postGame, so that a connection that breaks off or
  // times out halfway gives it back too.
  if (r->isUpload) uploads_.fetch_sub(1);
  if (settings_.logRequests) {
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r->started).count();
    char tail[96];
    std::snprintf(tail, sizeof tail, " %u %zu %.1fms\n", r->status, r->bytes, ms);
    std::string line = timestamp() + " " + r->address + " " + quoteForLog(r->method, 12) + " " +
                       quoteForLog(r->path, 120) + tail;
    // Pool threads log at once; the line is built beforehand and written in one call under the
    // lock, so lines do not mix.
    std::lock_guard lock(logMutex_);
    std::fwrite(line.data(), 1, line.size(), stderr);
  }
  delete r;
}

// The first call, with the headers only: every refusal that needs no body is
// given here, before a byte of it is read.
int BoardServer::begin(MHD_Connection* c, Request& r) {
  bool post = r.method == "POST";
  bool read = r.method == "GET" || r.method == "HEAD";
  if (!post && !read) return sendJsonError(c, r, 405, "this method is not served");
  double now = steadySeconds();
  // Counted before any database work, so a request over the limit costs no query. HEAD counts as a
  // read.
  if (!(post ? posts_ : reads_).allow(r.address, now)) return sendJsonError(c, r, 429, "too many requests; wait a little");
  std::string length = header(c, MHD_HTTP_HEADER_CONTENT_LENGTH);
  uint64_t declared = 0;
  if (!length.empty()) {
    errno = 0;
    char* end = nullptr;
    declared = std::strtoull(length.c_str(), &end, 10);
    // A length that is no number or does not fit counts as the largest one and is refused as too
    // large. A missing length leaves 0, and handle then limits the body as it arrives.
    if (errno || !end || *end) declared = UINT64_MAX;
  }
  if (post && r.path == "/api/v1/games") {
    if (declared > settings_.maxJournalBytes)
      return sendJsonError(c, r, 413, "a journal may be at most " + std::to_string(settings_.maxJournalBytes) + " bytes");
    std::optional<std::string> key = bearerKey(c);
    if (key) {
      try {
        // The database is asked by the key's hash, not the key. An unknown key leaves `player`
        // empty and gets the same 401 as a missing one, while a database failure gets 503, so a
        // client can tell that trying again makes sense.
        r.player = store_.playerByKeyHash(toHex(sha256(*key)));
      } catch (const std::exception&) {
        return sendJsonError(c, r, 503, "the board's database is not answering");
      }
    }
    if (!r.player) return sendJsonError(c, r, 401, "no valid key (Authorization: Bearer KEY)");
    // The name is optional; when given, it is compared through nameKey, so a client holding the
    // wrong key learns of it before sending the journal.
    std::string name = argument(c, "name");
    if (!name.empty() && nameKey(name) != nameKey(r.player->name))
      return sendJsonError(c, r, 403, "this key is not the key of that name");
    // Adding first and undoing on failure makes test and reservation one atomic step. With a
    // separate check, two threads could both take the last place.
    if (uploads_.fetch_add(1) >= settings_.uploadsAtOnce) {
      uploads_.fetch_sub(1);
      return sendJsonError(c, r, 503, "too many journals arriving at once; try again soon");
    }
    // Set only once the place is held: completed gives a place back for each request marked so,
    // and marking a refused one would count it down twice.
    r.isUpload = true;
  } else if (declared > settings_.maxSmallBody) {
    return sendJsonError(c, r, 413, "the request's body is too large");
  }
  // No response is queued yet, which tells the library to go on and read the body.
  return MHD_YES;
}

int BoardServer::send(MHD_Connection* c, Request& r, unsigned status, std::string body, const char* type) {
  r.status = status;
  r.bytes = body.size();
  // The library sends after this function has returned and `body` is gone, so it needs its own
  // copy.
  MHD_Response* response = MHD_create_response_from_buffer(body.size(), body.data(), MHD_RESPMEM_MUST_COPY);
  if (!response) return MHD_NO;
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
  MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
  MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "no-cache");
  if (std::strncmp(type, "text/html", 9) == 0)
    MHD_add_response_header(response, "Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  if (status == 429) MHD_add_response_header(response, MHD_HTTP_HEADER_RETRY_AFTER, "5");
  MHD_Result result = MHD_queue_response(c, status, response);
  // Drops only this function's reference; the queued response lives until the library has sent it.
  MHD_destroy_response(response);
  return result;
}

int BoardServer::sendJsonError(MHD_Connection* c, Request& r, unsigned status, const std::string& message) {
  return send(c, r, status, nlohmann::json({{"error", message}}).dump(), "application/json");
}

// The last call: the body is in; route the request.
int BoardServer::answer(MHD_Connection* c, Request& r) {
  if (r.bodyTooBig) return sendJsonError(c, r, 413, "the request's body is too large");
  const std::string& p = r.path;
  // Store calls throw when the database fails. Catching here keeps exceptions out of the C library
  // that called, and turns each into a 503 whose cause goes only to the log.
  try {
    if (r.method == "POST") {
      if (p == "/api/v1/players") return postPlayer(c, r);
      if (p == "/api/v1/games") return postGame(c, r);
      return sendJsonError(c, r, 404, "no such place");
    }
    if (p == "/") return getPage(c, r, utcDate(nowMs()));
    if (p.rfind("/days/", 0) == 0) return getPage(c, r, p.substr(6));
    if (p == "/api/v1/day") return getDay(c, r);
    if (p == "/api/v1/days") return getDays(c, r);
    if (p.rfind("/api/v1/days/", 0) == 0) return getDayTable(c, r, p.substr(13));
    if (p.rfind("/api/v1/games/", 0) == 0) {
      std::string rest = p.substr(14);
      bool journal = false;
      // "17/journal" gives id 17 and the journal itself; the size test asks for at least one
      // character before the suffix. An id that does not parse falls through to the 404 below.
      if (rest.size() > 8 && rest.compare(rest.size() - 8, 8, "/journal") == 0) {
        journal = true;
        rest.resize(rest.size() - 8);
      }
      std::optional<int64_t> id = parseId(rest);
      if (id) return getGame(c, r, *id, journal);
    }
    return sendJsonError(c, r, 404, "no such place");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "board: %s %s failed: %s\n", r.method.c_str(), quoteForLog(p).c_str(),
                 quoteForLog(e.what(), 300).c_str());
    return sendJsonError(c, r, 503, "the board's database is not answering");
  }
}

int BoardServer::getDay(MHD_Connection* c, Request& r) {
  // One reading of the clock serves the date, the seed and the token. Two readings around midnight
  // could pair a date with a time of the next day, and checkToken refuses such a token.
  int64_t now = nowMs();
  std::string date = utcDate(now);
  nlohmann::json j = {{"date", date}, {"seed", daySeed(store_.secret(), date)},
                      {"token", makeToken(store_.secret(), date, now)}};
  return send(c, r, 200, j.dump(), "application/json");
}

int BoardServer::postPlayer(MHD_Connection* c, Request& r) {
  // With exceptions switched off, a broken body comes back as a discarded value and gets a 400; a
  // throw would end in answer's 503.
  nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
  if (j.is_discarded() || !j.is_object() || !j.contains("name") || !j["name"].is_string())
    return sendJsonError(c, r, 400, "the body must be {\"name\": \"...\"}");
  std::optional<std::string> name = cleanName(j["name"].get<std::string>());
  if (!name) return sendJsonError(c, r, 400, "a name is 1 to 16 printable characters");
  // 32 random bytes give the 64 hex digits that bearerKey expects. Only the hash is passed to the
  // store, so this answer is the one time the key can be handed out.
  std::string key = toHex(randomBytes(32));
  if (!store_.addPlayer(*name, toHex(sha256(key)), nowMs())) return sendJsonError(c, r, 409, "that name is taken");
  return send(c, r, 201, nlohmann::json({{"name", *name}, {"key", key}}).dump(-1, ' ', false,
                                                                             nlohmann::json::error_handler_t::replace),
              "application/json");
}

int BoardServer::postGame(MHD_Connection* c, Request& r) {
  if (r.body.empty()) return sendJsonError(c, r, 400, "the body must be a journal");
  // `r.player` is set here because begin refuses a post to this path without one. The game is only
  // stored at this point and a verifier replays it later, hence 202 and an id to ask about.
  int64_t id = store_.addGame(r.player->id, nowMs(), r.body, streamHash(r.body));
  r.body.clear();
  return send(c, r, 202, nlohmann::json({{"id", id}}).dump(), "application/json");
}

int BoardServer::getGame(MHD_Connection* c, Request& r, int64_t id, bool journal) {
  if (journal) {
    std::optional<std::string> text = store_.journal(id);
    if (!text) return sendJsonError(c, r, 404, "no such game");
    return send(c, r, 200, std::move(*text), "text/plain; charset=utf-8");
  }
  std::optional<GameInfo> game = store_.game(id);
  if (!game) return sendJsonError(c, r, 404, "no such game");
  // "#12 of 340": a ranked game's day, counted.
  if (game->rank && !game->date.empty()) game->count = store_.rankedCount(game->date);
  return send(c, r, 200, gameJson(*game), "application/json");
}

int64_t BoardServer::currentStamp() {
  // Verifiers in other processes rank games too: their count in the
  // database is looked at a few times a second, by one thread at a time.
  int64_t now = nowMs();
  // A thread that does not get the lock goes on with the last known stamp instead of waiting for
  // the database.
  if (now - dbStampCheckedMs_.load() >= 250 && stampMutex_.try_lock()) {
    std::lock_guard lock(stampMutex_, std::adopt_lock);
    // Looked at again under the lock, since another thread may have refreshed the stamp between
    // the first test and the lock.
    if (now - dbStampCheckedMs_.load() >= 250) {
      try {
        // If this throws, the old stamp stays. The check time moves on either way, so a failing
        // database is asked again only after 250 ms and not on every request.
        dbStamp_.store(store_.rankedStamp());
      } catch (const std::exception&) {
      }
      dbStampCheckedMs_.store(now);
    }
  }
  return dbStamp_.load();
}

// Returns the stored body while both the generation and the database stamp match, and otherwise
// builds it with `make`. The key must name everything else the body depends on.
template <typename F>
std::string BoardServer::cached(const std::string& key, F&& make) {
  // Both marks are read before `make` runs. If the ranking changes while it works, the entry is
  // stored under the older marks and the next request builds it anew; read afterwards, they could
  // pass off an old table as current.
  int64_t generation = generation_.load();
  int64_t stamp = currentStamp();
  {
    std::shared_lock lock(cacheMutex_);
    auto it = cache_.find(key);
    if (it != cache_.end() && it->second.generation == generation && it->second.dbStamp == stamp)
      return it->second.body;
  }
  // Built without holding the lock, so a slow query does not stop readers of other entries. Two
  // threads may build the same body; the later one replaces the earlier.
  std::string body = make();
  std::unique_lock lock(cacheMutex_);
  // A plain bound on memory: past 512 entries everything is dropped and rebuilt on demand.
  if (cache_.size() > 512) cache_.clear();
  cache_[key] = Cached{body, generation, stamp, nowMs()};
  return body;
}

// A day's seed is shown once no game can be ranked on it any more: a game
// begun with yesterday's token still goes on yesterday's table today, so
// yesterday's seed stays hidden until tomorrow.
std::optional<int64_t> BoardServer::publicSeed(const std::string& date, const std::string& today) const {
  // Dates in YYYY-MM-DD form sort as text in time order, so a string comparison is enough. On the
  // 10th the seed of the 8th is given out, those of the 9th and 10th are not.
  std::optional<std::string> yesterday = previousDate(today);
  if (!yesterday || date >= *yesterday) return std::nullopt;
  return daySeed(store_.secret(), date);
}

int BoardServer::getDayTable(MHD_Connection* c, Request& r, const std::string& date) {
  // Checked first because the comparison with today only works on well-formed dates, and because
  // the date becomes part of a cache key.
  if (!isDate(date)) return sendJsonError(c, r, 404, "no such day (YYYY-MM-DD)");
  std::string topText = argument(c, "top");
  int64_t top = 20;
  if (!topText.empty()) {
    std::optional<int64_t> t = parseId(topText);
    if (!t) return sendJsonError(c, r, 400, "top is a number");
    // Without `top` 20 rows are given; a request for 5000 gets 1000.
    top = std::min<int64_t>(*t, 1000);
  }
  std::string today = utcDate(nowMs());
  if (date > today) return sendJsonError(c, r, 404, "that day has not come");
  std::string around = argument(c, "around");
  std::optional<int64_t> seed = publicSeed(date, today);
  auto make = [&] {
    std::vector<TableRow> near;
    if (!around.empty()) near = store_.around(date, around, 5);
    return dayJson(date, seed, store_.rankedCount(date), store_.table(date, 0, top), near);
  };
  // Answers around a name are not cached: each name would need an entry of its own and push the
  // shared tables out. `today` is in the key because the seed becomes public as days pass, even
  // when no ranking changes.
  std::string body = around.empty() ? cached("json " + date + " " + today + " " + std::to_string(top), make) : make();
  return send(c, r, 200, std::move(body), "application/json");
}

int BoardServer::getDays(MHD_Connection* c, Request& r) {
  std::string today = utcDate(nowMs());
  std::string body = cached("days " + today, [&] {
    std::vector<DayCount> days = store_.days();
    // Today is listed with 0 games when the store has none for it. Only the first entry is looked
    // at, so this relies on the store giving the newest day first.
    if (days.empty() || days.front().date != today) days.insert(days.begin(), DayCount{today, 0});
    return daysJson(days);
  });
  return send(c, r, 200, std::move(body), "application/json");
}

// Serves both "/" and "/days/DATE"; a malformed or future date gets an HTML error page, where the
// API would answer in JSON.
int BoardServer::getPage(MHD_Connection* c, Request& r, const std::string& date) {
  std::string today = utcDate(nowMs());
  if (!isDate(date) || date > today)
    return send(c, r, 404, errorPage(404, "There is no table for that day."), "text/html; charset=utf-8");
  // The title, the links and the seed all depend on which day is current, so the key holds `today`
  // next to the page's own date; without it a page could still say "today" after midnight.
  std::string body = cached("page " + date + " " + today, [&] {
    std::optional<int64_t> seed = publicSeed(date, today);
    return dayPage(date, date == today, seed, store_.rankedCount(date), store_.table(date, 0, 100), store_.days());
  });
  return send(c, r, 200, std::move(body), "text/html; charset=utf-8");
}

}  // namespace board
