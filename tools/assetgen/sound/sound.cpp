#include "sound/sound.h"

namespace assetgen {
bool writeSounds(const std::string&) { return true; }
}  // namespace assetgen
