// libFuzzer target: the PNG decoder on arbitrary bytes. Whatever it is given,
// it either fails with empty output or returns width * height RGBA pixels
// within the size limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> rgba;
  int width = -1, height = -1;
  if (bf::decodePngMemory(data, size, rgba, width, height)) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 ||
        rgba.size() != size_t(width) * size_t(height) * 4)
      std::abort();
  } else if (!rgba.empty() || width != 0 || height != 0) {
    std::abort();
  }
  return 0;
}
