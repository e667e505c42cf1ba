// libFuzzer target: the structural check of XM and IT modules on arbitrary
// bytes; it reads every header the file declares and must stay inside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio/module_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> bytes(data, data + size);
  bf::moduleIntact(bytes);
  return 0;
}
