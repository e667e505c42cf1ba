/*
 * Composes the three songs, serialises each in its tracker format and saves them in the music
 * folder under the data directory.
 */
#include "music/music.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "music/it_writer.h"
#include "music/songs.h"
#include "music/xm_writer.h"

namespace assetgen {

namespace {

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  // Tested after close, so a failed open, write or final flush all show up here.
  if (!out) {
    std::fprintf(stderr, "assetgen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool writeMusic(const std::string& dataDir) {
  std::filesystem::path dir = std::filesystem::path(dataDir) / "music";
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  // Stops at the first failure: later songs are not composed, and files already written stay.
  return writeFile(dir / "QT_WIRE.XM", writeXm(composeWire())) &&
         writeFile(dir / "QT_XEWAY.IT", writeIt(composeXeway())) &&
         writeFile(dir / "zr_earth.xm", writeXm(composeEarth()));
}

}  // namespace assetgen
