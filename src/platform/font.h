// The fixed 8x16 font for ASCII 32..127 and a few more characters the game's
// texts use (the middle dot, arrows, the times sign, a bullet), our own glyphs.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace bf {

constexpr int kGlyphWidth = 8;
constexpr int kGlyphHeight = 16;
// Glyph slots: 0..95 for ASCII 32..127, then the extra characters.
constexpr int kFontSlots = 104;

// Sixteen rows of the glyph for `c`, top row first; bit 7 is the leftmost pixel.
// Characters outside 32..127 give the glyph of '?'.
const uint8_t* glyphRows(char c);
// The same for a slot (0..kFontSlots-1).
const uint8_t* slotRows(int slot);
// The slot that draws code point `code`: '?' for one the font does not have.
int glyphSlot(int code);
// The slots of UTF-8 text, one per character; a broken sequence is skipped.
std::vector<int> glyphSlotsOf(std::string_view utf8);

}  // namespace bf
