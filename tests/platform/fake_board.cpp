/*
 * Runs a small HTTP server inside the test process, and makes loopback sockets that stay silent or
 * are already closed. The library calls `access` several times for one request: first with the
 * headers, then for each piece of the body, and last with no bytes left, when the handler's answer
 * is sent. An `Upload` carries the request between those calls until `completed` frees it.
 * Connection threads and the test share the request list and the byte count, both under `mutex_`.
 */
#include "fake_board.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>

namespace bf::test {

namespace {

// 16 MB. A piece that would take the body past this makes `access` return MHD_NO, which drops the
// connection without an answer.
constexpr size_t kKeptBodyMax = size_t(16) << 20;

struct Upload {
  FakeRequest request;
  bool refused = false;
};

// Called once for each query argument. A key without a value arrives as null and is kept as an
// empty string; a repeated key keeps its last value.
MHD_Result collectQuery(void* cls, MHD_ValueKind, const char* key, const char* value) {
  static_cast<FakeRequest*>(cls)->query[key] = value != nullptr ? value : "";
  return MHD_YES;
}

// Never reports an end, so the answer stops only at its declared size or when the connection
// closes. The position is ignored because each byte is the same.
ssize_t endlessBytes(void*, uint64_t, char* buffer, size_t max) {
  std::memset(buffer, 'x', max);
  return ssize_t(max);
}

MHD_Result send(MHD_Connection* connection, const FakeAnswer& answer) {
  MHD_Response* response = nullptr;
  switch (answer.kind) {
    case FakeAnswer::Body::Whole:
      // Copied because the library sends after this call returns, when the caller's local `answer`
      // may be gone.
      response = MHD_create_response_from_buffer(answer.body.size(), const_cast<char*>(answer.body.data()),
                                                 MHD_RESPMEM_MUST_COPY);
      break;
    case FakeAnswer::Body::Endless:
      response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 16 * 1024, &endlessBytes, nullptr, nullptr);
      break;
    case FakeAnswer::Body::DeclaredHuge:
      response = MHD_create_response_from_callback(uint64_t(1) << 30, 16 * 1024, &endlessBytes, nullptr, nullptr);
      break;
  }
  if (response == nullptr) return MHD_NO;
  MHD_add_response_header(response, "Content-Type", answer.contentType.c_str());
  if (!answer.location.empty()) MHD_add_response_header(response, "Location", answer.location.c_str());
  const MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
  // Drops only our reference; a queued response stays alive until the library has sent it.
  MHD_destroy_response(response);
  return queued;
}

}  // namespace

struct FakeBoard::Calls {
  static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char* method,
                           const char*, const char* uploadData, size_t* uploadSize, void** state) {
    FakeBoard& board = *static_cast<FakeBoard*>(cls);
    // A null state marks the first call for a request: the headers are known, but no body has been
    // handed over.
    if (*state == nullptr) {
      auto upload = std::make_unique<Upload>();
      upload->request.method = method;
      upload->request.path = url;
      MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, &collectQuery, &upload->request);
      const char* authorization = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Authorization");
      if (authorization != nullptr) upload->request.authorization = authorization;
      const char* type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Type");
      if (type != nullptr) upload->request.contentType = type;
      const char* length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, "Content-Length");
      *state = upload.release();
      // Refused from the length alone, before any of the body is read.
      if (length != nullptr && std::strtoull(length, nullptr, 10) > board.refuseAbove_) {
        // The `Upload` is already in `*state`, so `completed` frees it on this path too.
        static_cast<Upload*>(*state)->refused = true;
        FakeAnswer tooLarge;
        tooLarge.status = 413;
        tooLarge.body = R"({"error":"larger than the board takes"})";
        return send(connection, tooLarge);
      }
      return MHD_YES;
    }
    Upload& upload = *static_cast<Upload*>(*state);
    // Zeroing the size tells the library that the piece was consumed.
    if (upload.refused) {
      *uploadSize = 0;
      return MHD_YES;
    }
    if (*uploadSize != 0) {
      {
        // Only the shared counter needs the lock; the `Upload` belongs to this request alone.
        std::lock_guard<std::mutex> lock(board.mutex_);
        board.bodyBytes_ += *uploadSize;
      }
      if (upload.request.body.size() + *uploadSize > kKeptBodyMax) return MHD_NO;
      upload.request.body.append(uploadData, *uploadSize);
      *uploadSize = 0;
      return MHD_YES;
    }
    // The handler runs outside the lock, so it may itself call `requests()` without deadlock. The
    // request is recorded before the answer is sent, so a client holding its answer can already
    // find it there.
    const FakeAnswer answer = board.handler_(upload.request);
    {
      std::lock_guard<std::mutex> lock(board.mutex_);
      board.requests_.push_back(upload.request);
    }
    return send(connection, answer);
  }

  // Also runs when a request ends by timeout or a broken connection, so unfinished uploads are
  // freed here too.
  static void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode) {
    delete static_cast<Upload*>(*state);
    *state = nullptr;
  }
};

FakeBoard::FakeBoard(Handler handler, size_t refuseAbove)
    : handler_(std::move(handler)), refuseAbove_(refuseAbove) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system choose; the number it picked is read back below.
  address.sin_port = 0;
  daemon_ = MHD_start_daemon(MHD_USE_THREAD_PER_CONNECTION | MHD_USE_INTERNAL_POLLING_THREAD, 0, nullptr, nullptr,
                             &Calls::access, this, MHD_OPTION_SOCK_ADDR, &address, MHD_OPTION_NOTIFY_COMPLETED,
                             &Calls::completed, nullptr, MHD_OPTION_CONNECTION_TIMEOUT, 30u, MHD_OPTION_END);
  if (daemon_ == nullptr) return;
  const MHD_DaemonInfo* info = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
  port_ = info != nullptr ? info->port : 0;
}

FakeBoard::~FakeBoard() {
  // Stopping waits for the connection threads, so no callback touches the members once they are
  // destroyed.
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
}

std::string FakeBoard::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<FakeRequest> FakeBoard::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

size_t FakeBoard::bodyBytesRead() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return bodyBytes_;
}

namespace {

// Returns -1 and leaves `port` unchanged on failure; otherwise the caller owns the descriptor.
int boundSocket(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

}  // namespace

SilentListener::SilentListener() {
  fd_ = boundSocket(port_);
  if (fd_ >= 0 && ::listen(fd_, 64) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

SilentListener::~SilentListener() {
  if (fd_ >= 0) ::close(fd_);
}

std::string SilentListener::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

// Gives 0 if no socket could be bound.
int closedPort() {
  int port = 0;
  const int fd = boundSocket(port);
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace bf::test
