// Outside text as messages show it: short, and with nothing that could steer
// a terminal (controls, C1 controls, direction marks, bytes that are no UTF-8).
#include <gtest/gtest.h>

#include "platform/outside_text.h"

namespace bf {
namespace {

TEST(OutsideText, ControlsAndDirectionMarksAreShownAsQuestionMarksAndLongTextIsCut) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain", "'plain'"},
      {"Zo\xc3\xab \xe2\x98\x85", "'Zo\xc3\xab \xe2\x98\x85'"},              // letters of any script stay
      {"\x1b]0;title\x07", "'?]0;title?'"},                                   // ESC, BEL
      {"a\tb\nc\x7f", "'a?b?c?'"},                                            // tab, line end, DEL
      {"\xc2\x9b" "2J\xc2\x9d", "'?2J?'"},                                    // C1 CSI and OSC
      {"abc\xe2\x80\xae" "cba\xe2\x81\xa6", "'abc?cba?'"},                    // RLO, LRI
      {"\xff\xc3(\xe2\x82", "'?" "?(?" "?'"},                                  // no UTF-8
      {"\xc0\xaf", "'?" "?'"},                                                // overlong '/'
      {std::string(58, 'x'), "'" + std::string(58, 'x') + "'"},               // just fits
      {std::string(59, 'x'), "'" + std::string(55, 'x') + "...'"},            // cut to 60 in all
      {std::string(200 * 1024 * 1024 / 1024, '7'), "'" + std::string(55, '7') + "...'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(quotedText(c.text), c.shown);
  }
  // Characters are counted, not bytes: a cut never splits one.
  const std::string stars = [] {
    std::string s;
    for (int i = 0; i < 100; ++i) s += "\xe2\x98\x85";
    return s;
  }();
  const std::string shown = shownText(stars, 10);
  EXPECT_EQ(shown, stars.substr(0, 7 * 3) + "...");
}

}  // namespace
}  // namespace bf
