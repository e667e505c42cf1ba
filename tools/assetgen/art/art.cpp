#include "art/art.h"

namespace assetgen {
bool writeArt(const std::string&) { return true; }
bool writeGallery(const std::string&, const std::string&) { return true; }
}  // namespace assetgen
