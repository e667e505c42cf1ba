// brickfall-board: the world board's server, and its verifier alone.
//   brickfall-board [serve] --db WHERE [--listen HOST:PORT] [options]
//   brickfall-board verify --db WHERE [options]
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "board/crypto.h"
#include "board/server.h"
#include "board/store.h"
#include "board/text.h"
#include "board/verifier.h"

namespace {

const char* kUsage =
    "Usage: brickfall-board [serve] --db WHERE [--listen HOST:PORT] [OPTIONS]\n"
    "       brickfall-board verify --db WHERE [OPTIONS]\n"
    "\n"
    "The world board of brickfall: players send the journals of their game of the day,\n"
    "the board replays each with the game itself and ranks those that replay.\n"
    "\n"
    "  --db WHERE            a SQLite file (made at the first start), or postgresql://...\n"
    "  --listen HOST:PORT    where to listen (default 127.0.0.1:8080; port 0: any free one)\n"
    "  --verifiers N         verifier workers in the board's process (default 1; 0: none)\n"
    "  --game PATH           the game that replays journals, as PATH --verify-json FILE\n"
    "                        (default: brickfall beside this program, else\n"
    "                        /usr/games/brickfall, else the PATH's)\n"
    "  --threads N           HTTP threads (default 2)\n"
    "  --rate-reads N        reads a second per address (default 50; 0: no limit)\n"
    "  --rate-posts N        posts a minute per address (default 20; 0: no limit)\n"
    "  --max-journal BYTES   the largest journal taken (default 8388608)\n"
    "  --verify-seconds N    a replay's wall-clock limit (default 120)\n"
    "  --verify-cpu N        a replay's CPU-time limit in seconds (default 60)\n"
    "  --verify-memory MB    a replay's address-space limit (default 2048)\n"
    "  --claim-seconds N     how long a verifier holds a game before another may take it\n"
    "                        (default: the wall-clock limit and a minute)\n"
    "  --trust-proxy         behind a reverse proxy on this machine: a request from\n"
    "                        a loopback address counts under the last address of\n"
    "                        its X-Forwarded-For (rate limits, the log)\n"
    "  --quiet               no line per request in the log\n"
    "  --help                this text\n";

std::atomic<bool> gStop{false};

// Takes the whole text or nothing: "12x" fails because strtoll stops at the x. On failure `out`
// keeps its old value.
bool number(const char* text, int64_t low, int64_t high, int64_t& out) {
  if (!text || !*text) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so a value left from an
  // earlier call would look like a failure.
  errno = 0;
  long long v = std::strtoll(text, &end, 10);
  if (errno || *end || v < low || v > high) return false;
  out = v;
  return true;
}

}  // namespace

// Runs in a fixed order: options, signal mask, database, HTTP server, workers, then a wait for a
// signal. Bad usage ends with 2, a database or listening failure with 1, a stop by signal with 0.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool verifyOnly = false;
  size_t first = 0;
  // With neither word given, the options start at the first argument and the program serves.
  if (!args.empty() && (args[0] == "verify" || args[0] == "serve")) {
    verifyOnly = args[0] == "verify";
    first = 1;
  }
  std::string db, gameOption;
  board::ServerSettings server;
  board::VerifierSettings verifier;
  int64_t verifiers = 1;
  for (size_t i = first; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the option's value by moving the loop's own `i` forward, so an option may call it only
    // once per value. `a` was bound before the move and still names the option in the messages.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= args.size()) {
        std::fprintf(stderr, "brickfall-board: %s needs %s\n", a.c_str(), what);
        std::exit(2);
      }
      return args[++i].c_str();
    };
    int64_t n = 0;
    auto numeric = [&](int64_t low, int64_t high) {
      const char* v = value("a number");
      if (!number(v, low, high, n)) {
        std::fprintf(stderr, "brickfall-board: %s takes a number from %lld to %lld, not %s\n", a.c_str(),
                     static_cast<long long>(low), static_cast<long long>(high), board::quoteForLog(v, 40).c_str());
        std::exit(2);
      }
      return n;
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--db") {
      db = value("a SQLite file or a postgresql:// address");
    } else if (a == "--listen") {
      server.listen = value("HOST:PORT");
    } else if (a == "--game") {
      gameOption = value("a path");
    } else if (a == "--verifiers") {
      verifiers = numeric(0, 64);
    } else if (a == "--threads") {
      server.threads = unsigned(numeric(1, 64));
    } else if (a == "--rate-reads") {
      server.readsPerSecond = double(numeric(0, 1000000));
    } else if (a == "--rate-posts") {
      server.postsPerMinute = double(numeric(0, 1000000));
    } else if (a == "--max-journal") {
      // The upper limit is 512 * 1048576 = 536870912 bytes.
      server.maxJournalBytes = size_t(numeric(1, int64_t(512) << 20));
    } else if (a == "--verify-seconds") {
      verifier.limits.wallMs = numeric(1, 86400) * 1000;
    } else if (a == "--verify-cpu") {
      verifier.limits.cpuSeconds = numeric(1, 86400);
    } else if (a == "--verify-memory") {
      // Megabytes become bytes in 64 bits: 2048 gives 2147483648, which a 32-bit int could not
      // hold.
      verifier.limits.memoryBytes = numeric(16, 1 << 20) << 20;
    } else if (a == "--claim-seconds") {
      verifier.leaseMs = numeric(1, 86400) * 1000;
    } else if (a == "--trust-proxy") {
      server.trustProxy = true;
    } else if (a == "--quiet") {
      server.logRequests = false;
    } else {
      std::fprintf(stderr, "brickfall-board: unknown option %s (see --help)\n", board::quoteForLog(a, 60).c_str());
      return 2;
    }
  }
  if (db.empty()) {
    std::fprintf(stderr, "brickfall-board: --db is needed (see --help)\n");
    return 2;
  }
  // The replay runs in a folder of its own: a relative path is taken from here.
  if (gameOption.find('/') != std::string::npos) gameOption = std::filesystem::absolute(gameOption).string();
  verifier.game = board::findGame(gameOption, argv[0]);

  // Signals are taken by this thread alone, with sigwait below.
  sigset_t signals;
  // Blocked before the server and the workers start their threads, because a new thread inherits
  // the mask. A thread with these signals unblocked could receive one, and its default action
  // would end the process before the orderly stop below.
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // A write to a connection the client has closed then fails with an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  std::string where = board::sqlKindOf(db) == board::SqlKind::Postgres ? "PostgreSQL" : board::quoteForLog(db, 200);
  board::Store store(db, 16);
  try {
    store.prepare();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "brickfall-board: the database %s: %s\n", where.c_str(), board::quoteForLog(e.what(), 300).c_str());
    return 1;
  }

  // Built in verify mode too, though not started there, because the workers' callback calls
  // rankingChanged on it.
  board::BoardServer http(store, server);
  if (!verifyOnly) {
    std::string error;
    if (!http.start(error)) {
      std::fprintf(stderr, "brickfall-board: %s\n", error.c_str());
      return 1;
    }
  }
  // Process ids repeat between machines and over time, so eight random hex digits go into each
  // owner name, as in "4321-9fc2ab10-0". Workers of several processes on one database are told
  // apart by it.
  std::string host = board::toHex(board::randomBytes(4));
  std::vector<std::thread> workers;
  // In verify mode the workers are the whole job, so `--verifiers 0` still gives one; a serving
  // board may have none and leave the replays to other processes.
  int64_t count = verifyOnly ? std::max<int64_t>(verifiers, 1) : verifiers;
  for (int64_t i = 0; i < count; ++i) {
    std::string owner = std::to_string(getpid()) + "-" + host + "-" + std::to_string(i);
    // `owner` is copied because it ends with each turn of the loop. The rest is captured by
    // reference to locals of main, which stay alive because every worker is joined before main
    // returns.
    workers.emplace_back([&, owner] {
      board::verifierLoop(store, verifier, owner, gStop, [&] { http.rankingChanged(); });
    });
  }
  if (verifyOnly)
    std::fprintf(stderr, "brickfall-board: verifying games of %s with %lld workers, game %s\n", where.c_str(),
                 static_cast<long long>(count), board::quoteForLog(verifier.game, 200).c_str());
  else
    std::fprintf(stderr, "brickfall-board: listening on %s port %d, database %s, %lld verifiers, game %s\n",
                 server.listen.substr(0, server.listen.rfind(':')).c_str(), http.port(), where.c_str(),
                 static_cast<long long>(count), board::quoteForLog(verifier.game, 200).c_str());

  int got = 0;
  // Blocks here until one of the three signals is pending; the server and the workers run in their
  // own threads meanwhile.
  sigwait(&signals, &got);
  std::fprintf(stderr, "brickfall-board: stopping (signal %d)\n", got);
  // Requests end first, then the workers are told to stop. They may still call rankingChanged
  // until they are joined, so `http` has to outlive the joins.
  http.stop();
  gStop = true;
  for (auto& w : workers) w.join();
  return 0;
}
