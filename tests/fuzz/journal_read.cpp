// libFuzzer target: the replay journal reader on arbitrary bytes; a damaged
// journal is refused with a line number, never read past its end.
#include <cstddef>
#include <cstdint>

#include "platform/journal/journal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bf::journalBytesParse(data, size);
  return 0;
}
