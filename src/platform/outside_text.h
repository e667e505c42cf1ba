// Text that came from outside (a file's bytes, a name, a command-line
// argument) as a message may show it: cut short and with every character that
// could steer a terminal replaced, so a crafted file can neither flood the
// terminal nor retitle or reprogram it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bf {

// Longest outside text a message quotes, quotes and "..." included.
constexpr size_t kQuotedMax = 60;
// Longest file name a message shows.
constexpr size_t kPathShownMax = 200;
// Longest whole message line that may carry outside text.
constexpr size_t kMessageShownMax = 400;

// True for the code points that must never reach a terminal or a table of
// names: C0 and C1 controls, DEL, and the marks that turn the direction of
// the text (which can make a line read differently from what it holds).
bool isUnsafeCodePoint(char32_t c);

// At most `limit` characters of `text` (UTF-8; ending in "..." when cut),
// every unsafe code point and every byte that is no UTF-8 shown as '?'.
std::string shownText(std::string_view text, size_t limit);

// shownText in single quotes, at most kQuotedMax characters in all.
std::string quotedText(std::string_view text);

}  // namespace bf
