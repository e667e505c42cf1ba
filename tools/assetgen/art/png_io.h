// Reading and writing RGBA8 PNG files (libpng).
#pragma once

#include <string>

#include "art/raster.h"

namespace assetgen {

// Writes the picture as an 8-bit RGBA PNG, creating parent folders. False (with a
// message on stderr) on failure.
bool savePng(const std::string& path, const Picture& picture);
// Reads any PNG as RGBA8. False (with a message on stderr) on failure.
bool loadPng(const std::string& path, Picture& picture);

}  // namespace assetgen
