/*
 * Creates the sound directory, then synthesises and encodes the effects one after another, pairing
 * each file name with its generator in a table.
 */
#include "sound/sound.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <vector>

#include "sound/effects.h"
#include "sound/ogg_encoder.h"

namespace assetgen {

bool writeSounds(const std::string& dataDir) {
  std::filesystem::path dir = std::filesystem::path(dataDir) / "sound";
  std::error_code ec;
  // A directory that already exists is not an error, so repeated runs work.
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "assetgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return false;
  }
  struct Effect {
    const char* file;
    std::function<std::vector<float>()> synth;
  };
  const Effect effects[] = {{"pop.ogg", synthPop},
                            {"broken.ogg", synthBroken},
                            {"explosion.ogg", synthExplosion},
                            {"pw.ogg", synthPower}};
  // The first failure ends the run; files written before it stay.
  for (const Effect& effect : effects)
    if (!writeOggVorbis((dir / effect.file).string(), effect.synth())) return false;
  return true;
}

}  // namespace assetgen
