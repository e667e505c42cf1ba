// A small stand-in for a world board, for the client's tests: libmicrohttpd
// on 127.0.0.1 at a port of the system's choosing, a thread per connection,
// each request answered by the test's handler. Also a listener that never
// answers (connections wait in its backlog) for the timeout tests.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

struct MHD_Daemon;

namespace bf::test {

struct FakeRequest {
  std::string method;
  std::string path;  // without the query
  std::map<std::string, std::string> query;  // decoded
  std::string authorization;
  std::string contentType;
  std::string body;
};

struct FakeAnswer {
  enum class Body {
    Whole,  // `body` as it is
    Endless,  // 'x' without end, chunked, no length said
    DeclaredHuge,  // says it holds 1 GB, sends 'x' as long as it is read
  };
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  Body kind = Body::Whole;
  std::string location;  // a Location header, when not empty
};

class FakeBoard {
 public:
  using Handler = std::function<FakeAnswer(const FakeRequest&)>;

  // Answers each request with `handler`. A body declaring (Content-Length)
  // more than `refuseAbove` bytes is answered 413 before it is read, as the
  // real board does; bodies are never kept past 16 MB.
  explicit FakeBoard(Handler handler, size_t refuseAbove = size_t(8) << 20);
  ~FakeBoard();
  FakeBoard(const FakeBoard&) = delete;
  FakeBoard& operator=(const FakeBoard&) = delete;

  bool running() const { return daemon_ != nullptr; }
  // "http://127.0.0.1:PORT"
  std::string url() const;
  // Requests answered by the handler so far, in order.
  std::vector<FakeRequest> requests() const;
  // Bytes of request bodies the board read, the refused ones included.
  size_t bodyBytesRead() const;

  // What libmicrohttpd's calls reach; not for tests.
  struct Calls;

 private:
  Handler handler_;
  size_t refuseAbove_;
  MHD_Daemon* daemon_ = nullptr;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<FakeRequest> requests_;
  size_t bodyBytes_ = 0;
};

// A socket listening on 127.0.0.1 that never accepts: a client connects
// (the system completes it in the backlog), sends, and hears nothing.
class SilentListener {
 public:
  SilentListener();
  ~SilentListener();
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  bool running() const { return fd_ >= 0; }
  std::string url() const;

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A port on 127.0.0.1 where nothing listens (bound, then closed).
int closedPort();

}  // namespace bf::test
