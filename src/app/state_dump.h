// The state dump: every game-wide variable, the grids, the entities and the
// stopwatches as one JSON object.
#pragma once

#include <string>

namespace bf {

// The game state after `frames` frames as JSON text.
std::string stateDumpJson(int frames);
// Writes it to `path`; false when the file cannot be written.
bool writeStateDump(const std::string& path, int frames);

}  // namespace bf
