// The player's choices that outlive a game: music and effects on or off, the
// volumes, full screen or window, how the mouse and keys move the paddle, and
// a few comfort choices. Kept in a small versioned text file:
//
//   brickfall settings 3
//   music on                 (or off)
//   effects on               (or off)
//   volume 70                (the master volume, 0..100, in steps of 10)
//   screen full              (or window)
//   music-volume 100         (0..100, in steps of 10, times the master volume)
//   effects-volume 100       (0..100, in steps of 10, times the master volume)
//   mouse-sensitivity 100    (percent, 25..400)
//   mouse-mode absolute      (or relative)
//   paddle-speed 100         (percent of the keys' and controllers' speed, 50..200)
//   reduce-flashing off      (or on)
//   capsule-marks off        (or on)
//   high-contrast-hud off    (or on)
//   assist 100               (the game's pace, percent: 100, 90, 80, 70 or 60)
//   race-best on             (or off: a daily game races the day's best kept game)
//   board off                (or a world board's address, http:// or https://)
//   key-pause P              (the six movable keys, by the desktop's key names;
//   key-magnet G              see platform/key_names.h for the names taken and
//   key-music M               the keys that cannot be bound)
//   key-effects S
//   key-serve Space
//   key-steer Left Shift     (a Shift stands for both Shifts unless the other is bound)
//
// Version 3 writes every line; version 1 (the first four lines) and version 2
// (up to high-contrast-hud) files are still read, and any line missing from a
// file keeps its default. A key that is unknown, keeps its own meaning, or is
// bound twice is refused like any bad value. The defaults are the game as it
// always played.
#pragma once

#include <string>
#include <string_view>

#include "platform/player_options.h"

namespace bf {

struct Settings {
  bool musicOn = true;
  bool effectsOn = true;
  int volume = 100;
  bool fullScreen = true;
  int musicVolume = 100;
  int effectsVolume = 100;
  int mouseSensitivity = 100;
  bool relativeMouse = false;
  int paddleSpeed = 100;
  // How the game is drawn (see ComfortOptions); none changes how it plays.
  bool reduceFlashing = false;
  bool capsuleMarks = false;
  bool highContrastHud = false;
  // The game's clock runs at this percent of the real one (see platform/assist_clock.h).
  int assist = 100;
  KeyBindings keys;
  // A daily game races the best kept game of the day's table, when there is one.
  bool raceBest = true;
  // The world board the menu offers (its game of the day and its table); "" for none.
  std::string boardUrl{};
  bool operator==(const Settings&) const = default;

  SoundMix soundMix() const {
    return {musicOn, effectsOn, volume, musicVolume, effectsVolume};
  }
  InputOptions inputOptions() const { return {mouseSensitivity, relativeMouse, paddleSpeed, keys}; }
  ComfortOptions comfortOptions() const { return {reduceFlashing, capsuleMarks, highContrastHud}; }
};

// The longest board address a settings file keeps.
constexpr size_t kBoardUrlMax = 512;
// An address a settings line can hold: http:// or https://, no spaces or
// control characters, at most kBoardUrlMax bytes (the client checks the rest).
bool storableBoardUrl(std::string_view url);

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
