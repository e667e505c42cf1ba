// The keys the player may bind to the six movable actions, by the names the
// desktop gives them (SDL's key names: "P", "Space", "Left Shift", "Keypad 5",
// or the one character a key types on the player's layout, such as "ö").
// Plain C++, so the settings reader can check a name without the desktop.
//
// Some keys keep their meaning whatever is bound, and no action may take
// them: F1, F11, Escape, Return and the keypad's Enter, Backspace, the arrows,
// A and D (they move the paddle), W and F (the table's and the watched game's
// keys), - = + and the keypad's - and + (the volume), and Pause.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/player_options.h"

namespace bf {

// The longest key name read from outside.
constexpr size_t kKeyNameMax = 32;

// One of the six bindings: its settings line, its field, and what it does.
struct KeyBindingLine {
  const char* setting;
  std::string KeyBindings::*field;
  const char* does;
};
// In the order the settings file writes them.
inline constexpr KeyBindingLine kKeyBindingLines[] = {
    {"key-pause", &KeyBindings::pause, "pause"},
    {"key-magnet", &KeyBindings::magnet, "drop the magnet"},
    {"key-music", &KeyBindings::music, "music on or off"},
    {"key-effects", &KeyBindings::effects, "effects on or off"},
    {"key-serve", &KeyBindings::serve, "serve (the left button)"},
    {"key-steer", &KeyBindings::steer, "steer (the right button)"},
};

// A name as the desktop writes it: an ASCII letter in upper case ("p" is "P");
// other names as they are.
std::string canonicalKeyName(const std::string& name);
// A name the desktop gives a key: one printable character other than the
// space, or one of the named keys of a keyboard. Canonical names only.
bool knownKeyName(const std::string& name);
// One of the keys that keep their meaning (listed above).
bool fixedKeyName(const std::string& name);
// Why `name` cannot be bound ("" when it can): unknown, or a fixed key.
std::string keyNameProblem(const std::string& name);
// "" when every binding can be bound and no key is bound twice; otherwise
// what is wrong, naming the binding's settings line.
std::string keyBindingsProblem(const KeyBindings& keys);

// The keys known by a word rather than a character (for tests: each must be
// the desktop's own name of a key).
std::vector<std::string> namedKeyNames();

// The other side of a key found on both sides of the keyboard ("Left Shift"
// gives "Right Shift"); "" for any other key.
std::string otherSideKey(const std::string& name);
// True when the bound key `name` also stands for its other side (the other
// side is bound to nothing).
bool bindsBothSides(const KeyBindings& keys, const std::string& name);
// How the help shows a bound key: "Shift" for a Shift standing for both
// sides, otherwise its name.
std::string shownKeyName(const KeyBindings& keys, const std::string& name);

}  // namespace bf
