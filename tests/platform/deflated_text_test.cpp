// Text kept deflated in memory: what goes in comes back the same, in pieces
// or lines, from a reader made at a flush while more text keeps coming, and
// repetitive text costs a small part of its length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/deflated_text.h"

namespace bf {
namespace {

std::string readAll(const DeflatedText& text) {
  DeflatedText::Reader reader(text);
  std::string all;
  std::string_view piece;
  while (reader.next(piece)) all += piece;
  EXPECT_FALSE(reader.failed());
  return all;
}

// Journal-like lines: a few shapes, a counter and a hash-like number.
std::string someLines(int from, int count) {
  std::string text;
  for (int i = from; i < from + count; ++i) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", unsigned(i) * 2654435761u);
    text += (i % 3 == 0 ? "= t+0*2 t+0*12 t+0 t+" + std::to_string(4 + i % 3) : std::string("=")) +
            " : " + hash + "\n";
  }
  return text;
}

TEST(DeflatedText, ReadsBackWhatWasAppendedAtAFlushAndAtTheEnd) {
  DeflatedText text;
  std::string whole;
  // Pieces of every size, one far larger than the input buffer.
  for (int i = 0; i < 3000; ++i) {
    const std::string piece = someLines(i * 7, 1 + i % 7);
    text.append(piece);
    whole += piece;
  }
  const std::string big = someLines(100000, 20000);
  text.append(big);
  whole += big;

  text.flush();
  DeflatedText::Reader early(text);
  const std::string atFlush = whole;
  // More text after the flush: the reader made before it stops where the flush did.
  const std::string more = someLines(500000, 5000) + "last line without an end";
  text.append(more);
  whole += more;
  std::string fromEarly;
  std::string_view piece;
  while (early.next(piece)) fromEarly += piece;
  EXPECT_EQ(fromEarly, atFlush);

  text.close();
  text.append("ignored once closed");
  EXPECT_EQ(text.size(), whole.size());
  EXPECT_EQ(readAll(text), whole);

  // Line by line: the same lines, the last one without its end too.
  DeflatedText::Reader lines(text);
  std::string_view line;
  std::string joined;
  size_t count = 0;
  while (lines.nextLine(line)) {
    joined += std::string(line) + "\n";
    ++count;
  }
  EXPECT_EQ(joined, whole + "\n");
  EXPECT_EQ(count, size_t(std::count(whole.begin(), whole.end(), '\n')) + 1);
  EXPECT_FALSE(text.failed());
}

TEST(DeflatedText, LongLinesAndEmptyTextReadBack) {
  DeflatedText empty;
  empty.close();
  EXPECT_EQ(readAll(empty), "");
  DeflatedText::Reader none(empty);
  std::string_view line;
  EXPECT_FALSE(none.nextLine(line));

  // A line longer than the reader's first buffer grows it.
  DeflatedText text;
  const std::string longLine(300000, 'x');
  text.append("a\n" + longLine + "\nb\n");
  text.close();
  DeflatedText::Reader lines(text);
  ASSERT_TRUE(lines.nextLine(line));
  EXPECT_EQ(line, "a");
  ASSERT_TRUE(lines.nextLine(line));
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(lines.nextLine(line));
  EXPECT_EQ(line, "b");
  EXPECT_FALSE(lines.nextLine(line));
}

TEST(DeflatedText, JournalLikeTextCostsAFractionOfItsLength) {
  DeflatedText text;
  for (int i = 0; i < 200; ++i) text.append(someLines(i * 1000, 1000));
  const uint64_t length = text.size();
  // Before closing, the compressor's own state is counted too.
  EXPECT_GT(text.bytesHeld(), size_t(200) << 10);
  text.close();
  EXPECT_LT(text.bytesHeld(), length / 2) << length;
}

}  // namespace
}  // namespace bf
