// The small text operations of the name entry and the table: UTF-8 names
// edited a character at a time, shown with the ASCII font, padded into columns;
// paths elided in the middle to fit a line.
#pragma once

#include <cstddef>
#include <string>

namespace bf {

// The font draws ASCII; every other character shows as '?'.
std::string forDisplay(const std::string& utf8);
// `text` padded with spaces to `width` characters, on the right or the left.
std::string padRight(std::string text, size_t width);
std::string padLeft(const std::string& text, size_t width);
// Appends code point `code` as UTF-8 (nothing for values past U+10FFFF).
void appendUtf8(std::string& text, int code);
// Removes the last UTF-8 character.
void dropLastCharacter(std::string& text);
// A path as one line of at most `width` characters (of text forDisplay gave):
// the file name stays whole and the middle of the folders gives way to "...";
// a file name too long for the line keeps its end.
std::string elidedPath(const std::string& path, size_t width);
// Characters, not bytes.
size_t characterCount(const std::string& text);

}  // namespace bf
