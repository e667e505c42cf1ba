// The board's HTTP side (libmicrohttpd): the API, the pages, the per-address
// rate limits, the request log and the cache of the day tables.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "board/store.h"

struct MHD_Daemon;
struct MHD_Connection;

namespace board {

struct ServerSettings {
  std::string listen = "127.0.0.1:8080";
  size_t maxJournalBytes = size_t(8) << 20;
  size_t maxSmallBody = 4096;           // any other request's body
  double readsPerSecond = 50;           // per address; 0: no limit
  double postsPerMinute = 20;           // per address; 0: no limit
  unsigned threads = 2;                 // the HTTP threads (each an epoll loop)
  unsigned connectionLimit = 4000;
  unsigned idleTimeoutSeconds = 20;     // a connection silent this long is closed
  unsigned bodySeconds = 120;           // a body still arriving this long after its headers is cut off
  unsigned uploadsAtOnce = 16;          // journals being received at one time
  bool logRequests = true;
  // Behind a reverse proxy on this machine: a request from a loopback address
  // is taken to come from the last address its X-Forwarded-For names.
  bool trustProxy = false;
};

// The address a request is counted and logged under: `peer` (the socket's
// other end), or, when it is a loopback address, the last entry of the
// X-Forwarded-For header when that is a well-formed IPv4 or IPv6 address.
std::string forwardedClient(const std::string& peer, std::string_view forwardedFor);

// A token bucket per address for one kind of request.
class RateLimiter {
 public:
  RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
  bool allow(const std::string& address, double nowSeconds);

 private:
  struct Bucket {
    double tokens;
    double at;
  };
  double perSecond_, burst_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

class BoardServer {
 public:
  BoardServer(Store& store, ServerSettings settings);
  ~BoardServer();
  // Listens; false with the reason when it cannot.
  bool start(std::string& error);
  int port() const { return port_; }
  void stop();
  // A game was ranked: the cached tables are stale.
  void rankingChanged() { generation_.fetch_add(1); }

  struct Request;  // one request's progress (server.cpp)
  // libmicrohttpd's calls, through the callbacks in server.cpp.
  int handle(MHD_Connection* connection, const char* url, const char* method, const char* uploadData,
             size_t* uploadSize, void** state);
  void completed(void** state);

 private:
  int begin(MHD_Connection* connection, Request& r);
  int answer(MHD_Connection* connection, Request& r);
  int send(MHD_Connection* connection, Request& r, unsigned status, std::string body, const char* type);
  int sendJsonError(MHD_Connection* connection, Request& r, unsigned status, const std::string& message);

  int getDay(MHD_Connection* c, Request& r);
  int postPlayer(MHD_Connection* c, Request& r);
  int postGame(MHD_Connection* c, Request& r);
  int getGame(MHD_Connection* c, Request& r, int64_t id, bool journal);
  int getDayTable(MHD_Connection* c, Request& r, const std::string& date);
  int getDays(MHD_Connection* c, Request& r);
  int getPage(MHD_Connection* c, Request& r, const std::string& date);

  // The cached answer for `key`, made by `make` when missing or stale.
  template <typename F>
  std::string cached(const std::string& key, F&& make);
  int64_t currentStamp();
  std::optional<int64_t> publicSeed(const std::string& date, const std::string& today) const;

  Store& store_;
  ServerSettings settings_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  RateLimiter reads_, posts_;
  std::atomic<unsigned> uploads_{0};

  std::atomic<int64_t> generation_{0};
  std::atomic<int64_t> dbStamp_{0};
  std::atomic<int64_t> dbStampCheckedMs_{0};
  std::mutex stampMutex_;
  struct Cached {
    std::string body;
    int64_t generation, dbStamp, madeMs;
  };
  std::shared_mutex cacheMutex_;
  std::unordered_map<std::string, Cached> cache_;
  std::mutex logMutex_;
};

}  // namespace board
