#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <csignal>

namespace bf {

namespace {

volatile std::sig_atomic_t stopFlag = 0;
std::atomic<bool> installed{false};

extern "C" void onStopSignal(int) { stopFlag = 1; }

}  // namespace

void installStopSignals() {
  if (installed.exchange(true)) return;
  struct sigaction action {};
  action.sa_handler = onStopSignal;
  sigemptyset(&action.sa_mask);
  // SA_RESETHAND: the second signal takes the default action. SA_RESTART: a
  // read or wait in a library is not cut short with EINTR.
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    // A signal ignored on entry stays ignored: "nohup brickfall" survives the
    // end of its terminal, and a shell without job control keeps Ctrl-C away
    // from its background jobs.
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
}

bool stopSignalled() { return stopFlag != 0; }

void clearStopSignal() {
  stopFlag = 0;
  if (installed.exchange(false)) installStopSignals();
}

}  // namespace bf
