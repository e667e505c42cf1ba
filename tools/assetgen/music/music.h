// The three music modules (two XM, one IT), composed and written by our own writers.
#pragma once
#include <string>

namespace assetgen {
// Writes music/* under dataDir. False (with a message on stderr) on failure.
bool writeMusic(const std::string& dataDir);
}  // namespace assetgen
