// The four sound effects, synthesised and encoded as Ogg Vorbis.
#pragma once
#include <string>

namespace assetgen {
// Writes sound/*.ogg under dataDir. False (with a message on stderr) on failure.
bool writeSounds(const std::string& dataDir);
}  // namespace assetgen
