/*
 * Decodes UTF-8 by the length its lead byte announces, dropping stray bytes and sequences cut
 * short.
 */
#include "platform/utf8.h"

namespace bf {

std::vector<int> utf8CodePoints(std::string_view utf8) {
  std::vector<int> codes;
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0) {
      ++i;
      continue;
    }
    // Keeps the lead byte's payload bits: for C3 A9 the mask is 0x1f, giving 3, then 0xe9.
    int code = length == 1 ? c : c & (0x7f >> length);
    size_t k = 1;
    for (; k < length && i + k < utf8.size() && (static_cast<unsigned char>(utf8[i + k]) & 0xc0) == 0x80; ++k)
      code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    if (k == length) codes.push_back(code);
    // Skips only the bytes accepted, so one that broke a sequence is tried as a lead.
    i += k;
  }
  return codes;
}

}  // namespace bf
