#include "music/music.h"

namespace assetgen {
bool writeMusic(const std::string&) { return true; }
}  // namespace assetgen
