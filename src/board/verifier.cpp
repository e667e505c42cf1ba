/*
 * Takes queued games from the store one at a time, replays each in a child process and records the
 * result. verifierLoop() claims a game, writes its journal to a temporary folder, and passes it to
 * runReplay(), which returns the output and the way the process ended. judge() turns that into a
 * verdict without touching the store, and finish() records it if the claim still holds. The
 * claim's lease and owner are what keep several verifiers apart, and the stop flag is watched both
 * between games and during a replay.
 */
#include "board/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>

#include "board/crypto.h"
#include "board/text.h"

namespace board {

namespace {

// For deadlines: unlike nowMs(), this clock does not jump when the system time is set.
int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The soft value is the one enforced; the hard one is the ceiling up to which an unprivileged
// process may raise it.
void setLimit(int resource, int64_t value, int64_t hard) {
  struct rlimit limit {};
  limit.rlim_cur = rlim_t(value);
  limit.rlim_max = rlim_t(hard);
  setrlimit(resource, &limit);
}

}  // namespace

ReplayRun runReplay(const std::string& game, const std::string& journalPath, const std::string& workDir,
                    const ReplayLimits& limits, const std::atomic<bool>* stop) {
  // Starts as NotStarted, which is what the early returns for a failed pipe or fork report.
  ReplayRun run;
  // Everything the child needs is made before the fork: after it only calls
  // that are safe in a copy of a threaded process are made.
  std::vector<std::string> args = {game, "--verify-json", journalPath};
  std::vector<std::string> env = {"HOME=" + workDir, "XDG_DATA_HOME=" + workDir + "/data",
                                  "XDG_CONFIG_HOME=" + workDir + "/config", "SDL_VIDEODRIVER=offscreen",
                                  "SDL_AUDIODRIVER=dummy", "PATH=/usr/local/bin:/usr/bin:/bin", "LC_ALL=C"};
  std::vector<char*> argv, envp;
  // These pointers lead into the strings of args and env, so neither vector may change from here
  // to execve.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int out[2];
  // Close-on-exec keeps this pipe out of games started by other threads; a write end inherited
  // there would hold back the end of output here. The copy that dup2 makes in the child loses the
  // flag, so stdout survives execve.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid < 0) {
    close(out[0]);
    close(out[1]);
    return run;
  }
  if (pid == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, its death signal would never arrive; a changed
    // parent id reveals that case.
    if (getppid() != parent) _exit(127);
    int devnull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull < 0) _exit(127);
    dup2(devnull, 0);
    dup2(out[1], 1);
    dup2(devnull, 2);
    if (chdir(workDir.c_str()) != 0) _exit(127);
    // SIGXCPU at the soft CPU limit, SIGKILL two seconds later if it is caught.
    setLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 2);
    setLimit(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
    // A write past this limit raises SIGXFSZ, which judge() reports by name.
    setLimit(RLIMIT_FSIZE, limits.fileBytes, limits.fileBytes);
    setLimit(RLIMIT_CORE, 0, 0);
    sigset_t none;
    sigemptyset(&none);
    // The signal mask survives execve, so signals blocked in the calling thread would otherwise
    // stay blocked in the game.
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv.data(), envp.data());
    // judge() reads exit code 127 as a game that could not be started.
    _exit(127);
  }
  // Parent and child both set the group, so it exists before either goes on, whichever runs first;
  // the kills below address the whole group.
  setpgid(pid, pid);
  // While the parent held its own write end, read would never report the end of the output.
  close(out[1]);
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  int64_t deadline = steadyMs() + limits.wallMs;
  bool open = true;
  run.end = ReplayRun::End::Exited;
  char buf[4096];
  while (open) {
    int64_t left = deadline - steadyMs();
    if (left <= 0) {
      run.end = ReplayRun::End::TimedOut;
      break;
    }
    if (stop && stop->load()) {
      run.end = ReplayRun::End::Stopped;
      break;
    }
    struct pollfd p {out[0], POLLIN, 0};
    // Waits one second at most, so a stop request is noticed about that soon even when the game
    // prints nothing.
    int ready = poll(&p, 1, int(left > 1000 ? 1000 : left));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n > 0) {
      // Tested before appending, so the kept output never exceeds the limit: with 65000 bytes held
      // and a limit of 65536, a read of 600 ends the run as Flooded.
      if (int64_t(run.output.size()) + n > limits.outputBytes) {
        run.end = ReplayRun::End::Flooded;
        break;
      }
      run.output.append(buf, size_t(n));
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      open = false;
    }
  }
  close(out[0]);
  if (run.end != ReplayRun::End::Exited) kill(-pid, SIGKILL);
  int status = 0;
  // Its output closed: it is ending. Wait for it within the same deadline.
  for (;;) {
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    // A process may close its stdout and keep running, so the deadline applies here as well. A run
    // already marked Stopped or Flooded keeps that reason.
    if (steadyMs() > deadline) {
      if (run.end == ReplayRun::End::Exited) run.end = ReplayRun::End::TimedOut;
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Whatever it left running in its group goes too.
  kill(-pid, SIGKILL);
  // The exit status matters only if the run was not cut short; otherwise it would merely show the
  // SIGKILL sent above.
  if (run.end == ReplayRun::End::Exited) {
    if (WIFSIGNALED(status)) {
      run.end = ReplayRun::End::Signalled;
      run.code = WTERMSIG(status);
    } else {
      run.code = WEXITSTATUS(status);
    }
  }
  return run;
}

// Applies the rules in order and returns at the first one broken. Score, level, frames and game
// time are filled in before the rules on the answer's content, so a refusal there still carries
// them.
Verdict judge(const ReplayRun& run, const VerifyContext& context) {
  Verdict v;
  auto refuse = [&](std::string reason) {
    v.ranked = false;
    // The game's own words go into the database and the API: control
    // characters out, and cut at a character's start.
    for (char& c : reason)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    // If a two-byte character fills bytes 299 and 300, byte 300 is a continuation byte, so the cut
    // moves back to 299 and drops the character whole.
    if (reason.size() > 300) {
      size_t cut = 300;
      while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xc0) == 0x80) --cut;
      reason = reason.substr(0, cut) + "...";
    }
    v.reason = reason;
    return v;
  };
  switch (run.end) {
    case ReplayRun::End::NotStarted: return refuse("the verifier could not start the game");
    case ReplayRun::End::Stopped: return refuse("the verifier stopped");
    case ReplayRun::End::TimedOut: return refuse("the replay took too long");
    case ReplayRun::End::Flooded: return refuse("the replay printed too much");
    case ReplayRun::End::Signalled:
      if (run.code == SIGXCPU) return refuse("the replay used too much CPU time");
      if (run.code == SIGXFSZ) return refuse("the replay wrote too much");
      return refuse("the replay crashed (signal " + std::to_string(run.code) + ")");
    case ReplayRun::End::Exited: break;
  }
  if (run.code == 127) return refuse("the verifier could not start the game");
  nlohmann::json j;
  // Only the first line is parsed; without a newline, find gives npos and substr takes the whole
  // output.
  std::string line = run.output.substr(0, run.output.find('\n'));
  try {
    j = nlohmann::json::parse(line);
  } catch (const std::exception&) {
    return refuse("the replay gave no readable answer");
  }
  try {
    if (!j.is_object()) return refuse("the replay gave no readable answer");
    auto text = [&](const char* key) { return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : ""; };
    // A missing or non-integer field gives -1. The counters below raise that to 0, while the seed
    // is compared as it is.
    auto number = [&](const char* key) -> int64_t {
      return j.contains(key) && j[key].is_number_integer() ? j[key].get<int64_t>() : -1;
    };
    auto flag = [&](const char* key) { return j.contains(key) && j[key].is_boolean() && j[key].get<bool>(); };
    v.score = std::max<int64_t>(0, number("score"));
    v.level = std::max<int64_t>(0, number("level"));
    v.frames = std::max<int64_t>(0, number("frames"));
    v.gameMs = std::max<int64_t>(0, number("game_ms"));
    // Both signs must agree: an answer that says verified is still refused when the exit code is
    // not 0.
    if (!flag("verified") || run.code != 0) {
      std::string why = text("reason");
      return refuse("the journal does not replay" + (why.empty() ? std::string() : ": " + why));
    }
    if (!flag("fair")) return refuse("the game was not played under the board's rules (not fair)");
    std::string player = text("player");
    if (player != "person") return refuse("the game was not played by a person (" + player + ")");
    if (!flag("ended")) return refuse("the game did not end");

    // The day of arrival holds unless a valid token replaces it. A token that checkToken() does
    // not accept counts like a missing one: the game is not refused for it but stays unclocked.
    v.date = utcDate(context.receivedMs);
    v.unclocked = true;
    if (j.contains("token") && j["token"].is_string()) {
      std::optional<TokenInfo> token = checkToken(context.secret, j["token"].get<std::string>());
      if (token) {
        std::optional<std::string> dayBefore = previousDate(v.date);
        // The day before is allowed so that a game may run past midnight: a token of May 1 with
        // arrival at 00:10 on May 2 ranks on May 1.
        if (token->date != v.date && (!dayBefore || token->date != *dayBefore))
          return refuse("the start token is from " + token->date + ", too long ago");
        int64_t elapsed = context.receivedMs - token->issuedMs;
        // Game time may not exceed real time plus the slack: with 60000 ms elapsed and 5000 of
        // slack, 65000 passes and 65001 is refused.
        if (v.gameMs > elapsed + context.slackMs)
          return refuse("the game's clock ran " + std::to_string(v.gameMs) + " ms, longer than the " +
                        std::to_string(elapsed < 0 ? 0 : elapsed) + " ms from its start token to its arrival");
        v.date = token->date;
        v.unclocked = false;
      }
    }
    // Checked last because the expected seed depends on the date, which the token may have
    // changed.
    int64_t seed = number("seed");
    if (seed != daySeed(context.secret, v.date))
      return refuse("the seed " + std::to_string(seed) + " is not the board's seed of " + v.date);
  } catch (const std::exception&) {
    return refuse("the replay gave no readable answer");
  }
  v.ranked = true;
  v.reason = v.unclocked ? "verified (no start token: unclocked)" : "verified";
  return v;
}

// An explicit option is returned untested; the other places count only if the file there is
// executable.
std::string findGame(const std::string& option, const std::string& selfPath) {
  if (!option.empty()) return option;
  std::error_code ec;
  // Resolves symbolic links, so "beside" means the folder of the real program, not of a link to
  // it.
  std::filesystem::path self = std::filesystem::weakly_canonical(selfPath, ec);
  if (!ec) {
    std::filesystem::path beside = self.parent_path() / "brickfall";
    if (access(beside.c_str(), X_OK) == 0) return beside.string();
  }
  if (access("/usr/games/brickfall", X_OK) == 0) return "/usr/games/brickfall";
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    size_t end = dirs.find(':', at);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(at, end - at) + "/brickfall";
    // Empty PATH entries are skipped; they would otherwise yield "/brickfall" in the root folder.
    if (end > at && access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "brickfall";
}

void verifierLoop(Store& store, const VerifierSettings& settings, const std::string& owner,
                  const std::atomic<bool>& stop, const std::function<void()>& onRanked) {
  // The lease has to outlast a replay, or another verifier could claim the game meanwhile. With
  // the default limits it is 120000 + 60000 = 180000 ms.
  int64_t lease = settings.leaseMs > 0 ? settings.leaseMs : settings.limits.wallMs + 60000;
  while (!stop.load()) {
    std::optional<ClaimedGame> game;
    try {
      game = store.claim(owner, nowMs(), lease);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "verifier %s: cannot claim work: %s\n", owner.c_str(), quoteForLog(e.what(), 300).c_str());
    }
    // A failed claim also ends up here, so database errors are retried after the idle pause and
    // not in a tight loop.
    if (!game) {
      for (int64_t slept = 0; slept < settings.idleMs && !stop.load(); slept += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    Verdict verdict;
    // attempts includes the current claim: with maxAttempts at 3, the fourth claim is refused
    // without a replay and the reason says 3 times.
    if (game->attempts > settings.maxAttempts) {
      verdict.reason = "the verifier stopped while replaying it " + std::to_string(game->attempts - 1) + " times";
    } else {
      const char* tmp = std::getenv("TMPDIR");
      std::string templ = (tmp && *tmp ? std::string(tmp) : std::string("/tmp")) + "/brickfall-board-XXXXXX";
      // mkdtemp writes the final name over the X's, so it needs a writable, null-terminated
      // buffer.
      std::vector<char> dir(templ.begin(), templ.end());
      dir.push_back('\0');
      if (!mkdtemp(dir.data())) {
        std::fprintf(stderr, "verifier %s: cannot make a work folder: %s\n", owner.c_str(), std::strerror(errno));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        continue;
      }
      std::string work = dir.data();
      std::string file = work + "/game.journal";
      bool written = false;
      if (FILE* f = std::fopen(file.c_str(), "wbx")) {
        written = std::fwrite(game->journal.data(), 1, game->journal.size(), f) == game->journal.size();
        // fclose writes out what is still buffered, so a full disk may show only here. It stands
        // first in the condition so that the file is closed even after a short write.
        written = std::fclose(f) == 0 && written;
      }
      ReplayRun run;
      if (written) run = runReplay(settings.game, file, work, settings.limits, &stop);
      std::error_code ec;
      std::filesystem::remove_all(work, ec);
      if (run.end == ReplayRun::End::Stopped) {
        // The board is stopping: the game goes back to the queue for the next verifier.
        try {
          // If this fails, the game becomes available again once the claim runs out.
          store.release(game->id, owner);
        } catch (const std::exception&) {
        }
        break;
      }
      // Uses the arrival time stored with the game, so time spent in the queue affects neither its
      // date nor the clock check.
      VerifyContext context{store.secret(), game->receivedMs, 5000};
      verdict = judge(run, context);
    }
    try {
      std::optional<Verdict> recorded = store.finish(game->id, owner, verdict, nowMs());
      // The store may have turned the verdict into a refusal as a copy, or recorded nothing
      // because the claim was lost, so the log and the callback follow what it returned.
      if (recorded) {
        std::fprintf(stderr, "verifier %s: game %lld %s: %s\n", owner.c_str(), static_cast<long long>(game->id),
                     recorded->ranked ? "ranked" : "refused", quoteForLog(recorded->reason, 300).c_str());
        if (recorded->ranked && onRanked) onRanked();
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "verifier %s: cannot record game %lld: %s\n", owner.c_str(),
                   static_cast<long long>(game->id), quoteForLog(e.what(), 300).c_str());
    }
  }
}

}  // namespace board
