// SIGTERM, SIGINT and SIGHUP as a request to leave: the handler only sets a
// flag, and the game sees it through appQuitRequested() on its next frame,
// exactly as if the window had been closed. A second signal of the same kind
// ends the process at once (the default action), for a game that no longer
// reaches its frame loop. A signal that was ignored when the program started
// (nohup, background jobs of a shell) stays ignored.
#pragma once

namespace bf {

// Installs the handlers (once; later calls change nothing).
void installStopSignals();
// True once one of the signals arrived.
bool stopSignalled();
// Forgets an earlier signal (tests).
void clearStopSignal();

}  // namespace bf
