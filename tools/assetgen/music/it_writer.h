// Writes a Module as an Impulse Tracker module (IT 2.14, sample mode).
#pragma once

#include <cstdint>
#include <vector>

#include "music/module.h"

namespace assetgen {

// The file's bytes: samples without instruments, signed 16-bit uncompressed
// sample data, channel panning from the module, note-off played as a cut.
std::vector<uint8_t> writeIt(const Module& module);

}  // namespace assetgen
