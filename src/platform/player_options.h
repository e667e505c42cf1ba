// The player's sound, input and comfort options as the platform takes them (the
// player code keeps them in the settings file and hands them over when they change).
#pragma once

#include <string>

namespace bf {

// Songs play at volume × musicVolume, samples at volume × effectsVolume (each
// 0..100 %); music or effects off silences them whatever the volumes.
struct SoundMix {
  bool musicOn = true, effectsOn = true;
  int volume = 100;
  int musicVolume = 100, effectsVolume = 100;
  bool operator==(const SoundMix&) const = default;
};

// The six keys the player may move elsewhere, by the desktop's name of each
// key ("P", "Space", "Left Shift"; see key_names.h for the names taken and the
// keys that stay where they are). A Shift, Ctrl, Alt or GUI key stands for
// both sides of the keyboard unless the other side is bound too, so the
// default steer key is either Shift.
struct KeyBindings {
  std::string pause = "P";
  std::string magnet = "G";
  std::string music = "M";
  std::string effects = "S";
  std::string serve = "Space";       // the left button's stand-in
  std::string steer = "Left Shift";  // the right button's stand-in, held
  bool operator==(const KeyBindings&) const = default;
};

// How the mouse, keys and controllers move the pointer (see pointer_motion.h),
// and which keys do what.
struct InputOptions {
  int mouseSensitivity = 100;  // percent, 25..400
  bool relativeMouse = false;  // the mouse's motion, not its place, moves the pointer
  int paddleSpeed = 100;       // percent of the keys' and controllers' speed, 50..200
  KeyBindings keys;
  bool operator==(const InputOptions&) const = default;
};

// How the game is drawn for the player's comfort; none changes how it plays.
struct ComfortOptions {
  bool reduceFlashing = false;   // whole-screen changes of colour and fade come gently
  bool capsuleMarks = false;     // each falling capsule carries a letter or sign of its kind
  bool highContrastHud = false;  // the HUD and notes on opaque plates, at full strength
  bool operator==(const ComfortOptions&) const = default;
  // Each option on where either has it on.
  ComfortOptions operator|(const ComfortOptions& other) const {
    return {reduceFlashing || other.reduceFlashing, capsuleMarks || other.capsuleMarks,
            highContrastHud || other.highContrastHud};
  }
};

}  // namespace bf
