// libFuzzer target: the sample file checks (Ogg page walk with checksums, the
// Vorbis stream's length, WAV detection) on arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/sample_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  bf::isWaveFile(bytes);
  if (bf::isOggStream(bytes)) {
    bf::oggStreamIntact(bytes);
    bf::oggVorbisSeconds(bytes);
  }
  return 0;
}
