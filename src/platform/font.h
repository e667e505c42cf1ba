// The fixed 8x16 font for ASCII 32..127, our own glyphs.
#pragma once

#include <cstdint>

namespace bf {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;

// Sixteen rows of the glyph for `c`, top row first; bit 7 is the leftmost pixel.
// Characters outside 32..127 give the glyph of '?'.
const uint8_t* glyphRows(char c);

}  // namespace bf
