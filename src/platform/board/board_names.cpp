// The board's rules for names, tokens and keys, apart from the network code
// so the player's files can check what they keep without linking libcurl.
#include "platform/board/board_client.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/journal/journal.h"
#include "platform/outside_text.h"

namespace bf {

namespace {

bool isTokenChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '~' || c == '-';
}

// The code points of `text`, or nothing when it is no UTF-8 (overlong forms
// and surrogates included).
std::optional<std::vector<char32_t>> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
    if (length == 0 || i + length > text.size()) return std::nullopt;
    char32_t code = length == 1 ? c : c & (0x7f >> length);
    for (size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xc0) != 0x80) return std::nullopt;
      code = code << 6 | (next & 0x3f);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return std::nullopt;
    out.push_back(code);
    i += length;
  }
  return out;
}

}  // namespace

std::string trimmedBoardName(std::string_view name) {
  const size_t first = name.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(name.substr(first, name.find_last_not_of(' ') - first + 1));
}

bool validBoardName(std::string_view name) {
  const std::string inner = trimmedBoardName(name);
  const auto codes = codePoints(inner);
  if (!codes || codes->empty() || codes->size() > kBoardNameMax) return false;
  return std::none_of(codes->begin(), codes->end(), isUnsafeCodePoint);
}

// The day's token goes into the journal's token line as it is: the journal's
// own rule decides.
bool validBoardToken(std::string_view token) { return validJournalTag("token", token); }

bool validBoardKey(std::string_view key) {
  return key.size() >= 16 && key.size() <= 256 &&
         std::all_of(key.begin(), key.end(),
                     [](char c) { return (isTokenChar(c) && c != '.' && c != '~') || c == '='; });
}

}  // namespace bf
