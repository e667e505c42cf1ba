// assetgen: draws every picture, synthesises every sample and writes every
// music module the game loads, into one data folder. Same output on every run.
//
//   assetgen DATA_DIR                  writes gfx/, sound/ and music/ under DATA_DIR
//   assetgen --gallery FILE DATA_DIR   also composes every picture into one PNG
//   assetgen --icons DIR DATA_DIR      also writes the desktop icon at each size under DIR
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "art/art.h"
#include "music/music.h"
#include "sound/sound.h"

int main(int argc, char** argv) {
  std::string gallery;
  std::string icons;
  std::string dataDir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--gallery") == 0 && i + 1 < argc) {
      gallery = argv[++i];
    } else if (std::strcmp(argv[i], "--icons") == 0 && i + 1 < argc) {
      icons = argv[++i];
    } else if (dataDir.empty() && argv[i][0] != '-') {
      dataDir = argv[i];
    } else {
      std::fprintf(stderr, "assetgen: unknown argument '%s'\n", argv[i]);
      return 2;
    }
  }
  if (dataDir.empty()) {
    std::fprintf(stderr, "usage: assetgen [--gallery FILE] [--icons DIR] DATA_DIR\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dataDir.c_str(), ec.message().c_str());
    return 1;
  }
  if (!assetgen::writeArt(dataDir)) return 1;
  if (!assetgen::writeSounds(dataDir)) return 1;
  if (!assetgen::writeMusic(dataDir)) return 1;
  if (!gallery.empty() && !assetgen::writeGallery(dataDir, gallery)) return 1;
  if (!icons.empty() && !assetgen::writeAppIcons(icons)) return 1;
  return 0;
}
