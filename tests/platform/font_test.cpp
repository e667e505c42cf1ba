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

}  // namespace
}  // namespace bf
