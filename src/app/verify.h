// --verify: a journal replayed headless as fast as it goes, every frame's
// state hash compared with the recorded one, and the outcome in one line.
#pragma once

#include <string>

namespace bf {

// Needs the headless services installed and the data folder entered. Prints
// "FILE: seed S, N frames, score X, level L, lives lost K, ..." to stdout and
// returns 0 when every recorded state hash matched; otherwise the line says
// where the game first went another way, and the result is 1.
int verifyJournal(const std::string& path);

}  // namespace bf
