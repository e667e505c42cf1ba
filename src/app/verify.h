// --verify: a journal replayed headless as fast as it goes, every frame's
// state hash compared with the recorded one, and the outcome in one line.
#pragma once

#include <string>

namespace bf {

// Needs the headless services installed and the data folder entered. Prints
// "FILE: seed S, N frames, score X, level L, lives lost K, ..." to stdout and
// returns 0 when every recorded state hash matched; otherwise the line says
// where the game first went another way, and the result is 1.
// With `json`, the verdict is one line of JSON instead, for a program to read:
//   {"verified":B,"reason":S,"seed":N,"fair":B,"player":"person"|"built-in"|"unknown",
//    "ended":B,"score":N,"level":N,"frames":N,"game_ms":N,"token":S|null}
// `ended`: the game reached its game-over screen (also after Escape with the
// score kept); `game_ms`: its game clock's length; the figures and `fair` are
// the last game's of the journal.
int verifyJournal(const std::string& path, bool json = false);

}  // namespace bf
