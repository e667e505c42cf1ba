// --ghost-track: the process that computes a ghost's track. It replays a kept
// game's journal headless, as fast as it goes, and writes the track's lines
// (see player/ghost_race.h) to standard output as the game goes, so the racing
// game can draw the ghost long before the replay has ended.
#pragma once

#include <string>

namespace bf {

// Needs the headless services installed and the data folder entered. The
// track is the game that starts after `fromFrame` frames of the journal; it
// ends with "end verified" when the replay matched the journal up to the
// game's end, else "end failed". Returns 0 for a verified track.
int writeGhostTrack(const std::string& journalPath, int fromFrame);

}  // namespace bf
