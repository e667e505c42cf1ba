// Writes a Module as a FastTracker 2 extended module (XM, version 1.04).
#pragma once

#include <cstdint>
#include <vector>

#include "music/module.h"

namespace assetgen {

// The file's bytes: linear frequency table, one instrument per sample, 16-bit
// delta-coded sample data, a short release envelope on looped instruments.
std::vector<uint8_t> writeXm(const Module& module);

}  // namespace assetgen
