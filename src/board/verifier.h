// The verifier: claims queued games, replays each in a separate process of the
// game (`GAME --verify-json FILE`) under limits, and records ranked or refused.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "board/store.h"

namespace board {

struct ReplayLimits {
  int64_t cpuSeconds = 60;        // RLIMIT_CPU
  int64_t memoryBytes = int64_t(2) << 30;  // RLIMIT_AS
  int64_t fileBytes = int64_t(1) << 20;    // RLIMIT_FSIZE
  int64_t outputBytes = 64 * 1024;         // read from its stdout at most
  int64_t wallMs = 120000;                 // killed after
};

// What one run of the game printed and how it ended.
struct ReplayRun {
  enum class End { Exited, Signalled, TimedOut, Flooded, NotStarted, Stopped } end = End::NotStarted;
  int code = 0;  // exit code or signal
  std::string output;
};

// Runs `game --verify-json journalPath` in a fresh process group with the
// limits set, in `workDir` as its home. When `stop` is set meanwhile, the game
// is killed and the run ends as Stopped.
ReplayRun runReplay(const std::string& game, const std::string& journalPath, const std::string& workDir,
                    const ReplayLimits& limits, const std::atomic<bool>* stop = nullptr);

struct VerifyContext {
  std::string secret;
  int64_t receivedMs = 0;
  int64_t slackMs = 5000;  // allowed between a token's clock and the game's
};

// The verdict on one replay: every rule a ranked game meets, in order.
Verdict judge(const ReplayRun& run, const VerifyContext& context);

// The game binary to run: the option's, else `brickfall` beside this program,
// else /usr/games/brickfall, else the PATH's.
std::string findGame(const std::string& option, const std::string& selfPath);

struct VerifierSettings {
  std::string game;
  ReplayLimits limits;
  int64_t leaseMs = 0;     // a claim's length; 0: the wall limit plus a minute
  int64_t idleMs = 500;    // sleep between looks at an empty queue
  int maxAttempts = 3;     // claims on one game before it is refused
};

// One verifier loop: runs until `stop` is set. `onRanked` runs after each
// ranked game (the board's cache).
void verifierLoop(Store& store, const VerifierSettings& settings, const std::string& owner,
                  const std::atomic<bool>& stop, const std::function<void()>& onRanked);

}  // namespace board
