// A fingerprint of the game state for replay checks: one 32-bit hash per frame,
// and one digest per entry of the state dump to name what differs. Reads the
// state only: no platform call (a stopwatch counts by its fields, not its reading).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bf {

// One hash over every game-wide variable, grid, entity field and stopwatch.
uint32_t stateHash();

struct VariableDigest {
  const char* name;  // the state dump's key: "score", "brickGrid", "balls", ...
  uint64_t digest;
};

// A digest per game-wide variable, grid, entity list and stopwatch, in a fixed order.
std::vector<VariableDigest> stateDigests();

// Every name the hash reads: the variables, and each entity list's field names
// as "balls.x" (for the test that keeps it in step with the state dump).
std::vector<std::string> stateHashFieldNames();

}  // namespace bf
