// The player's choices that outlive a game: music and effects on or off, the
// master volume and full screen or window. Kept in a small versioned text file:
//
//   brickfall settings 1
//   music on            (or off)
//   effects on          (or off)
//   volume 70           (0..100, in steps of 10)
//   screen full         (or window)
#pragma once

#include <string>

namespace bf {

struct Settings {
  bool musicOn = true;
  bool effectsOn = true;
  int volume = 100;
  bool fullScreen = true;
  bool operator==(const Settings&) const = default;
};

std::string settingsText(const Settings& settings);
// Reads the text; a line it does not know or a bad value gives false, `error`
// naming the line, and the defaults for what could not be read.
bool parseSettings(const std::string& text, Settings& settings, std::string& error);

// $XDG_CONFIG_HOME/brickfall/settings, else ~/.config/brickfall/settings; "" if neither is known.
std::string defaultSettingsPath();

// Reads the file at `path`; a missing file gives the defaults silently, a
// damaged one the defaults and one line in `warning`.
Settings loadSettings(const std::string& path, std::string& warning);
// Writes the settings whole or not at all (making the folder); false with one
// line in `warning` when that fails.
bool saveSettings(const std::string& path, const Settings& settings, std::string& warning);

}  // namespace bf
