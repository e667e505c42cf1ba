/*
 * Handles UTF-8 byte by byte, telling characters apart by their first byte: continuation bytes
 * have 10 as their top two bits. The padding and eliding functions measure bytes, so their widths
 * match columns only for one-byte characters, which is what forDisplay returns.
 */
#include "player/name_text.h"

#include <string_view>

namespace bf {

std::string forDisplay(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += char(c);
    } else if ((c & 0xc0) != 0x80) {
      out += '?';
    }
  }
  return out;
}

std::string elidedPath(const std::string& path, size_t width) {
  if (path.size() <= width) return path;
  constexpr std::string_view kGap = "...";
  const size_t slash = path.rfind('/');
  // The name keeps its leading slash, which counts toward the width.
  const std::string name = slash == std::string::npos ? path : path.substr(slash);
  // At least one character of the start before the gap, else only the name's end.
  if (width < kGap.size() + 1 || name.size() + kGap.size() + 1 > width)
    return width <= kGap.size() ? path.substr(path.size() - width)
                                : std::string(kGap) + path.substr(path.size() - (width - kGap.size()));
  // For "/home/user/games/file.rec" and width 16, the name takes 9 and the gap 3, leaving 4:
  // "/hom.../file.rec".
  return path.substr(0, width - kGap.size() - name.size()) + std::string(kGap) + name;
}

std::string padRight(std::string text, size_t width) {
  // Longer text is kept whole, so it pushes later columns along.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string padLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

void appendUtf8(std::string& text, int code) {
  if (code < 0x80) {
    text += char(code);
  } else if (code < 0x800) {
    // Six bits go in each continuation byte: 0xE9 becomes 0xC3 0xA9.
    text += char(0xc0 | (code >> 6));
    text += char(0x80 | (code & 0x3f));
  } else if (code < 0x10000) {
    text += char(0xe0 | (code >> 12));
    text += char(0x80 | ((code >> 6) & 0x3f));
    text += char(0x80 | (code & 0x3f));
  } else if (code < 0x110000) {
    text += char(0xf0 | (code >> 18));
    text += char(0x80 | ((code >> 12) & 0x3f));
    text += char(0x80 | ((code >> 6) & 0x3f));
    text += char(0x80 | (code & 0x3f));
  }
}

void dropLastCharacter(std::string& text) {
  while (!text.empty()) {
    const unsigned char c = static_cast<unsigned char>(text.back());
    text.pop_back();
    // Continuation bytes are popped until the character's first byte has gone too.
    if ((c & 0xc0) != 0x80) return;
  }
}

size_t characterCount(const std::string& text) {
  size_t n = 0;
  for (unsigned char c : text) n += (c & 0xc0) != 0x80;
  return n;
}

}  // namespace bf
