// The 8x16 font: every printable character is drawn, no two look the same,
// and letters share one baseline with descenders only where they belong.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/font.h"

namespace bf {
namespace {

int inkIn(char c, int firstRow, int lastRow) {
  const uint8_t* rows = glyphRows(c);
  int ink = 0;
  for (int r = firstRow; r <= lastRow; ++r) ink += __builtin_popcount(rows[r]);
  return ink;
}

TEST(Font, EveryPrintableGlyphHasInkAndSpaceHasNone) {
  EXPECT_EQ(inkIn(' ', 0, kGlyphHeight - 1), 0);
  for (int c = 33; c <= 126; ++c) EXPECT_GT(inkIn(char(c), 0, kGlyphHeight - 1), 0) << char(c);
}

TEST(Font, DistinctCharactersLookDistinct) {
  for (int a = 32; a <= 127; ++a)
    for (int b = a + 1; b <= 127; ++b)
      EXPECT_NE(std::memcmp(glyphRows(char(a)), glyphRows(char(b)), kGlyphHeight), 0)
          << char(a) << " and " << char(b);
}

TEST(Font, LettersAndDigitsShareOneBaseline) {
  const std::string descending = "gjpqy";
  const std::string others = "ABCDEFGHIJKLMNOPRSTUVWXYZabcdefhiklmnorstuvwxz0123456789";
  for (char c : descending) {
    EXPECT_GT(inkIn(c, 13, 15), 0) << c;
    EXPECT_GT(inkIn(c, 12, 12), 0) << c;
  }
  for (char c : others) {
    // Every one stands on row 12 and nothing hangs below it.
    EXPECT_GT(inkIn(c, 12, 12), 0) << c;
    EXPECT_EQ(inkIn(c, 13, 15), 0) << c;
  }
  // Capitals and digits start on the same top row; lower case x-height letters below it.
  for (char c : std::string("ABEHMZ0189")) EXPECT_GT(inkIn(c, 3, 3), 0) << c;
  for (char c : std::string("acemnorsuvwxz")) {
    EXPECT_EQ(inkIn(c, 0, 5), 0) << c;
    EXPECT_GT(inkIn(c, 6, 6), 0) << c;
  }
}

TEST(Font, CharactersOutsideTheSetUseTheQuestionMark) {
  EXPECT_EQ(glyphRows('\n'), glyphRows('?'));
  EXPECT_EQ(glyphRows(char(0)), glyphRows('?'));
  EXPECT_EQ(glyphRows(char(200)), glyphRows('?'));
  EXPECT_NE(glyphRows(char(127)), glyphRows('?'));
}

// The game's texts are UTF-8: the middle dot, the arrows and the other extra
// characters draw glyphs of their own, one per character; the rest show '?'.
TEST(Font, TextIsReadAsUtf8AndTheExtraCharactersHaveGlyphsOfTheirOwn) {
  const std::vector<int> slots = glyphSlotsOf("a\xc2\xb7\xe2\x86\x92\xc3\xa9");
  ASSERT_EQ(slots.size(), 4u);
  EXPECT_EQ(slots[0], 'a' - 32);
  EXPECT_EQ(slots[1], glyphSlot(0xb7));
  EXPECT_EQ(slots[2], glyphSlot(0x2192));
  EXPECT_EQ(slots[3], '?' - 32);  // e acute: not in the font
  for (int a = 96; a < kFontSlots; ++a) {
    int ink = 0;
    for (int r = 0; r < kGlyphHeight; ++r) ink += __builtin_popcount(slotRows(a)[r]);
    EXPECT_GT(ink, 0) << a;
    for (int b = 0; b < a; ++b)
      EXPECT_NE(std::memcmp(slotRows(a), slotRows(b), kGlyphHeight), 0) << a << " and " << b;
  }
}

}  // namespace
}  // namespace bf
