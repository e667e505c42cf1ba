// Losing the display ends the game at once: one line on stderr and exit code 1.
//
// Xlib's own reaction to a closed connection is to call exit(), which runs the
// static destructors, and destroying the window then waits for an answer from
// the dead connection: the game spun for ever. Our handler leaves with _exit
// instead, touching nothing that needs the display.
#pragma once

namespace bf {

// Installs the handler in the X library SDL uses (when there is an X display
// to talk to); safe to call more than once.
void watchForLostDisplay();

// Leaves the game: "brickfall: lost the display (<why>)" and exit code 1,
// without running exit handlers or static destructors.
[[noreturn]] void leaveOnLostDisplay(const char* why);

}  // namespace bf
