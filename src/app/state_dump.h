// The state dump: every game-wide variable, the grids, the entities and the
// stopwatches as one JSON object.
#pragma once

#include <string>

#include "game/run.h"

namespace bf {

// The game state after `frames` frames as JSON text.
std::string stateDumpJson(int frames);
// Writes it to `path`; false when the file cannot be written.
bool writeStateDump(const std::string& path, int frames);
// Makes the run write its dump to `path` when it ends (nothing for ""); a dump
// that cannot be written prints one line and fails the run.
void dumpStateWhenRunEnds(RunOptions& options, const std::string& path);

}  // namespace bf
