/*
 * Decides which key names a binding may hold and words the complaint when one is refused.
 * keyBindingsProblem puts each bound name through keyNameProblem, which asks knownKeyName and then
 * fixedKeyName, and only then looks for duplicates. An empty string means no problem. Names are
 * compared byte for byte and nothing here folds case on its own, so callers need canonicalKeyName
 * first: "p" is refused where "P" passes.
 */
#include "platform/key_names.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/outside_text.h"
#include "platform/utf8.h"

namespace bf {
namespace {

// The keys of a keyboard that SDL names by a word rather than by the
// character they type. Every one of them round-trips through SDL's own
// names (a window test checks that).
constexpr std::string_view kNamedKeys[] = {
    "Space", "Tab", "Return", "Escape", "Backspace", "Delete", "CapsLock",
    "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12",
    "F13", "F14", "F15", "F16", "F17", "F18", "F19", "F20", "F21", "F22", "F23", "F24",
    "PrintScreen", "ScrollLock", "Pause", "Insert", "Home", "PageUp", "End", "PageDown",
    "Right", "Left", "Down", "Up", "Numlock",
    "Keypad /", "Keypad *", "Keypad -", "Keypad +", "Keypad Enter", "Keypad .", "Keypad =", "Keypad ,",
    "Keypad 0", "Keypad 1", "Keypad 2", "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7",
    "Keypad 8", "Keypad 9",
    "Application", "Menu",
    "Left Ctrl", "Left Shift", "Left Alt", "Left GUI", "Right Ctrl", "Right Shift", "Right Alt", "Right GUI",
};

// Keys the game reads for themselves, whatever the player binds.
constexpr std::string_view kFixedKeys[] = {
    "F1", "F11", "Escape", "Return", "Keypad Enter", "Backspace", "Left", "Right", "Up", "Down",
    "A", "D", "W", "F", "-", "=", "+", "Keypad -", "Keypad +", "Pause",
};

// Bytes the UTF-8 form of code point `c` takes.
size_t utf8Length(int c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

template <size_t N>
bool listed(const std::string_view (&names)[N], const std::string& name) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

std::string canonicalKeyName(const std::string& name) {
  if (name.size() == 1 && name[0] >= 'a' && name[0] <= 'z') return std::string(1, char(name[0] - 'a' + 'A'));
  return name;
}

bool knownKeyName(const std::string& name) {
  // The limit counts bytes, not characters, and is tested before any decoding.
  if (name.empty() || name.size() > kKeyNameMax) return false;
  if (listed(kNamedKeys, name)) return true;
  // One character, whole: no broken bytes around it, nothing unprintable.
  const std::vector<int> codes = utf8CodePoints(name);
  // One decoded code point is not enough: its encoded length must also account for every byte of
  // the name. "ö" is 0xf6, below 0x800, so it needs 2 bytes and matches a size of 2.
  if (codes.size() != 1 || utf8Length(codes[0]) != name.size()) return false;
  const int c = codes[0];
  if (c <= 0x20 || c == 0xa0 || isUnsafeCodePoint(char32_t(c))) return false;
  // Lower-case ASCII is refused so that a letter key has one spelling; with two, "p" and "P" would
  // slip past the duplicate test in keyBindingsProblem.
  return !(c >= 'a' && c <= 'z');
}

bool fixedKeyName(const std::string& name) { return listed(kFixedKeys, name); }

std::string keyNameProblem(const std::string& name) {
  if (!knownKeyName(name)) return "no key is called " + quotedText(name);
  if (fixedKeyName(name)) return quotedText(name) + " keeps its own meaning";
  return "";
}

std::string keyBindingsProblem(const KeyBindings& keys) {
  for (const KeyBindingLine& line : kKeyBindingLines) {
    const std::string problem = keyNameProblem(keys.*line.field);
    if (!problem.empty()) return std::string(line.setting) + ": " + problem;
  }
  // Each pair is compared once, and the later line gets the blame: with "P" for both pause and
  // serve, i = 4 meets j = 0 and the message starts with key-serve. Empty names were already
  // refused above.
  for (size_t i = 0; i < std::size(kKeyBindingLines); ++i)
    for (size_t j = 0; j < i; ++j)
      if (keys.*kKeyBindingLines[i].field == keys.*kKeyBindingLines[j].field)
        return std::string(kKeyBindingLines[i].setting) + ": " + quotedText(keys.*kKeyBindingLines[i].field) +
               " is bound to " + kKeyBindingLines[j].setting + " already";
  return "";
}

std::vector<std::string> namedKeyNames() { return {std::begin(kNamedKeys), std::end(kNamedKeys)}; }

std::string otherSideKey(const std::string& name) {
  for (const char* key : {"Ctrl", "Shift", "Alt", "GUI"}) {
    if (name == std::string("Left ") + key) return std::string("Right ") + key;
    if (name == std::string("Right ") + key) return std::string("Left ") + key;
  }
  return "";
}

// Does not check that `name` itself is bound; that is the caller's part.
bool bindsBothSides(const KeyBindings& keys, const std::string& name) {
  const std::string other = otherSideKey(name);
  if (other.empty()) return false;
  for (const KeyBindingLine& line : kKeyBindingLines)
    if (keys.*line.field == other) return false;
  return true;
}

std::string shownKeyName(const KeyBindings& keys, const std::string& name) {
  // The space is sure to be there, since otherSideKey matched a "Left " or "Right " prefix: in
  // "Left Shift" it is at 4, so the text from 5 on is "Shift".
  if (bindsBothSides(keys, name)) return name.substr(name.find(' ') + 1);
  return name;
}

}  // namespace bf
