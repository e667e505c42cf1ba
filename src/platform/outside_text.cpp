#include "platform/outside_text.h"

namespace bf {

namespace {

// The code point starting at `text[i]` and its length in bytes; a byte that
// starts no whole, shortest-form UTF-8 character gives length 1 and -1.
char32_t decodeOne(std::string_view text, size_t i, size_t& length) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  length = 1;
  if (c < 0x80) return c;
  size_t n = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
  if (n == 0 || i + n > text.size()) return char32_t(-1);
  char32_t value = c & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    const unsigned char next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xc0) != 0x80) return char32_t(-1);
    value = value << 6 | (next & 0x3f);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kSmallest[n] || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
    return char32_t(-1);
  length = n;
  return value;
}

}  // namespace

bool isUnsafeCodePoint(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x61c || c == 0x200e || c == 0x200f ||
         (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

std::string shownText(std::string_view text, size_t limit) {
  // Count the characters first, to know whether "..." is needed.
  size_t characters = 0;
  for (size_t i = 0, length = 0; i < text.size() && characters <= limit; i += length) {
    decodeOne(text, i, length);
    ++characters;
  }
  const bool cut = characters > limit;
  const size_t keep = cut ? (limit > 3 ? limit - 3 : 0) : limit;
  std::string shown;
  size_t count = 0;
  for (size_t i = 0, length = 0; i < text.size() && count < keep; i += length, ++count) {
    const char32_t c = decodeOne(text, i, length);
    if (c == char32_t(-1) || isUnsafeCodePoint(c))
      shown += '?';
    else
      shown.append(text, i, length);
  }
  if (cut) shown += "...";
  return shown;
}

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on the
// same concatenation written with operator+.
std::string quotedText(std::string_view text) {
  std::string quoted = "'";
  quoted += shownText(text, kQuotedMax - 2);
  quoted += '\'';
  return quoted;
}

}  // namespace bf
