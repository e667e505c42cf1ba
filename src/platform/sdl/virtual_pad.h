// The test controller: with BRICKFALL_TEST_PAD naming a file, the desktop game
// gets one SDL virtual joystick of the game-controller kind, plugged in at
// start-up, and moves its buttons and axes as the file's commands say (see
// pad_script.h). Nothing below it knows: the game opens it like any
// controller plugged in, and its presses come through SDL's event queue as a
// real controller's do, so the input, the journal and the replay see the
// same events. Without the variable nothing is read and nothing attached.
#pragma once

#include <cstdint>
#include <string>

#include "platform/sdl/pad_script.h"

struct _SDL_Joystick;

namespace bf {

class SdlInput;

class VirtualPad {
 public:
  // The variable the desktop game reads.
  static constexpr const char* kVariable = "BRICKFALL_TEST_PAD";

  // Opens the script file, then attaches and opens the virtual controller;
  // ready() is false (and why() says what failed) when either fails.
  explicit VirtualPad(const std::string& scriptPath);
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  bool ready() const { return joystick_ != nullptr; }
  const std::string& why() const { return why_; }
  // Once the game has opened the controller: the script's new lines are read
  // and this pump's changes set on the joystick. SDL turns them into events
  // when the input reads its events right after.
  void pump();

 private:
  PadScript script_;
  std::string why_;
  bool started_ = false;  // our own hold on SDL's controller subsystem
  _SDL_Joystick* joystick_ = nullptr;
  int32_t instance_ = -1;
};

// When BRICKFALL_TEST_PAD names a file: attaches the test controller and has
// `input` pump it before reading SDL's events. A failure is one line on stderr.
void attachTestPadIfAsked(SdlInput& input);

}  // namespace bf
