// The real audio service (SDL2_mixer + libopenmpt), for main() to install.
// Plain C++: callers need no SDL or libopenmpt headers.
#pragma once

#include <memory>

#include "platform/services.h"

namespace bf {

// A closed mixer; the game's FSOUND_Init opens it.
std::shared_ptr<Audio> makeMixerAudio();

// Parses every song under music/ (of the current folder) on a thread of its
// own, so that loading one finds it ready; the mixer frees what no load took
// once the first frame is shown.
void startSongPrefetch();

}  // namespace bf
