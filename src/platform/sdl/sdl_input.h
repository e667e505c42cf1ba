// The Input service over SDL events: the pointer in 640x480 screen
// coordinates through the window's letterbox, three buttons, the game's keys
// and the player's comfort keys, and typed text while text entry is on.
//
// The keyboard and game controllers stand in for the mouse: they move the same
// pointer x (so the game sees one pointer, and journals keep it like mouse
// motion) and press the same buttons. Left/Right or A/D, a controller's left
// stick or d-pad move it; Space or the controller's A is the left button, Shift
// held or the controller's B or right trigger the right button; Start is the
// Pause key and Back is Escape. The mouse takes over the moment it moves.
//
// The player's options: the mouse's sensitivity and mode (absolute or
// relative) go through PointerMotion (at 100 % absolute the pointer is the
// system pointer's place, pixel for pixel), and the paddle speed scales the
// keys' and controllers' speed. The game reads the pointer these give through
// its input, so a journal holds the answers after the options and a replay
// needs none of them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/pointer_motion.h"
#include "platform/services.h"

union SDL_Event;
struct _SDL_GameController;

namespace bf {

class SdlWindow;

class SdlInput : public Input {
 public:
  // How fast the keys and controllers move the pointer at full speed (the
  // paddle crosses the field in about a second), and how long they take to
  // reach that speed from a third of it.
  static constexpr float kSteerPixelsPerSecond = 600.0f;
  static constexpr float kSteerRampSeconds = 0.15f;

  explicit SdlInput(std::shared_ptr<SdlWindow> window);
  ~SdlInput() override;
  // Reads every pending SDL event, then moves the pointer by the keys and
  // controllers held for the time since the last pump.
  void pump() override;
  int mouseX() override { return x_; }
  int mouseY() override { return y_; }
  int mouseDown(int button) override;
  int mouseHit(int button) override;
  int keyHit(int key) override;
  void flushMouse() override;
  // Keeps the position; the system pointer follows unless the game let it go
  // (a paused game must not pull the free pointer back into its window).
  void moveMouse(int x, int y) override;
  bool quitRequested() override { return quit_; }
  void clearQuitRequest() override { quit_ = false; }
  int focusLost() override { return std::exchange(focusLosses_, 0); }
  int keysHit() override { return std::exchange(otherKeyHits_, 0); }
  // Grabs the pointer in the window at the game's pointer position, or lets it go.
  void setPointerConfined(bool confined) override;
  void setTextInput(bool on) override;
  int typedCharacter() override;
  // A fresh seed for kFactFreshSeed; `value` for every other question.
  int outsideFact(int question, int value) override;
  void setInputOptions(const InputOptions& options) override;

  // Applies one event (pump uses it; tests feed events directly).
  void handle(const SDL_Event& event);
  // Moves the pointer by the held keys and controllers for `seconds` (pump uses
  // it with the time passed; tests step it directly).
  void steer(double seconds);
  // Game controllers open now.
  int controllerCount() const { return int(controllers_.size()); }
  // Runs at the start of each pump, before SDL's events are read (the test controller's commands).
  void setPumpHook(std::function<void()> hook) { pumpHook_ = std::move(hook); }

 private:
  void pointTo(int windowX, int windowY);
  void moveBy(int windowDx, int windowDy);
  // The pointer was put at x_, y_ by the game or the keys.
  void placed();
  void warpSystemPointer();
  // SDL's relative mouse mode on while the window holds a relative-mode pointer.
  void applyRelativeMode();
  std::shared_ptr<SdlWindow> window_;
  InputOptions options_;
  PointerMotion motion_;
  bool relativeOn_ = false;  // SDL's relative mouse mode is on
  int x_ = 0, y_ = 0;
  int down_[4] = {};
  int buttonHits_[4] = {};
  void queueTyped(const char* utf8);
  std::map<int, int> keyHits_;  // by the game's key code; kKeyAny counts every key
  bool textInput_ = false;
  std::deque<int> typed_;
  bool quit_ = false;
  int focusLosses_ = 0;
  int otherKeyHits_ = 0;
  bool confined_ = false;  // the window holds the system pointer
  bool released_ = false;  // the game let the pointer go (paused, game over)

  // Keyboard and controllers ---------------------------------------------------
  void keyChanged(int32_t sym, bool pressed);
  void controllerButton(int button, bool pressed);
  void controllerAxis(int axis, int value);
  void pressButton(int button, bool& held, bool pressed);
  float steeringDirection() const;
  bool keyLeft_ = false, keyRight_ = false, keyA_ = false, keyD_ = false;
  bool padLeft_ = false, padRight_ = false;
  float stick_ = 0.0f;                         // the left stick past its dead zone, -1..1
  bool spaceHeld_ = false, shiftHeld_ = false;  // left and right button stand-ins
  bool padA_ = false, padB_ = false, padTrigger_ = false;
  bool steering_ = false;      // keys or a controller are moving the pointer (not the mouse)
  bool steered_ = false;       // they moved it since the system pointer was last put there
  double steerSeconds_ = 0.0;  // how long the pointer has been moved without a stop
  float steerX_ = 0.0f;        // the pointer x the keys move, with its fraction
  uint64_t lastSteerMs_ = 0;
  int warpX_ = -1, warpY_ = -1;  // where the system pointer was last put, in the window
  std::map<int32_t, _SDL_GameController*> controllers_;  // by joystick instance
  bool controllersStarted_ = false;
  std::function<void()> pumpHook_;
};

}  // namespace bf
