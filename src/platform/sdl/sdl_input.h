// The Input service over SDL events: the pointer in 640x480 screen
// coordinates through the window's letterbox, three buttons, the game's keys
// and the player's comfort keys, and typed text while text entry is on.
//
// The keyboard and game controllers stand in for the mouse: they move the same
// pointer x (so the game sees one pointer, and journals keep it like mouse
// motion) and press the same buttons. Left/Right or A/D, a controller's left
// stick or d-pad move it; the serve key (Space) or the controller's A is the
// left button, the steer key (Shift) held or the controller's B or right
// trigger the right button; Start is the Pause key and Back is Escape. The
// mouse takes over the moment it moves. While a name is typed the
// controller's A is Enter too.
//
// The player's key bindings: the key pressed is turned into the game's key
// code through them (the bound pause key answers kKeyP, the serve key
// kKeySpace, and so on), so the game, and its journals, know only the game's
// codes. The fixed keys (key_names.h) are read as they are.
//
// Menu mode (the game's menus set it): a controller's d-pad and left stick
// give Up, Down, Left and Right presses instead of moving the pointer (held,
// they repeat after 400 ms every 120 ms), A gives Enter and B Escape, and
// none of them clicks. Whatever a controller still holds when the mode
// changes counts only once let go, and the presses a controller made in menu
// mode and the game has not read yet are dropped on leaving it.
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
#include <string>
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
  int keysHit() override;
  // Grabs the pointer in the window at the game's pointer position, or lets it go.
  void setPointerConfined(bool confined) override;
  void setTextInput(bool on) override;
  int typedCharacter() override;
  // A fresh seed for kFactFreshSeed; `value` for every other question.
  int outsideFact(int question, int value) override;
  void setInputOptions(const InputOptions& options) override;
  void setMenuMode(bool on) override;
  std::string takePressedKeyName() override { return std::exchange(pressedKeyName_, std::string()); }

  // How long a controller's direction is held in menu mode before it repeats, and how often then.
  static constexpr double kMenuRepeatDelay = 0.4;
  static constexpr double kMenuRepeatEvery = 0.12;

  // Applies one event (pump uses it; tests feed events directly).
  void handle(const SDL_Event& event);
  // Moves the pointer by the held keys and controllers for `seconds` (pump uses
  // it with the time passed; tests step it directly).
  void steer(double seconds);
  // Repeats the menu directions a controller holds, `seconds` on (pump uses it; tests step it directly).
  void repeatMenuKeys(double seconds);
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
  // A controller's presses in menu mode, apart so that leaving the mode can drop them.
  std::map<int, int> menuHits_;
  int menuOtherHits_ = 0;
  std::string pressedKeyName_;  // the last key pressed, by its SDL name
  bool textInput_ = false;
  std::deque<int> typed_;
  bool quit_ = false;
  int focusLosses_ = 0;
  int otherKeyHits_ = 0;
  bool confined_ = false;  // the window holds the system pointer
  bool released_ = false;  // the game let the pointer go (paused, game over)

  // Keyboard and controllers ---------------------------------------------------
  // The game's key code of an SDL key: the fixed keys, then the bindings; kKeyAny for others.
  int gameKey(int32_t sym, uint16_t mod) const;
  // Which binding an SDL key is (its place in kKeyBindingLines), -1 for none.
  int bindingOf(int32_t sym) const;
  // Takes the bindings (the defaults when they cannot all be bound).
  void bind(const KeyBindings& keys);
  void keyChanged(int32_t sym, bool pressed);
  void controllerButton(int button, bool pressed);
  void controllerAxis(int axis, int value);
  void pressButton(int button, bool& held, bool pressed);
  // A key hit from a controller: kept apart in menu mode.
  void padKeyHit(int key);
  // A menu direction's d-pad or stick (`stick`) went down or up.
  void menuDirection(int direction, bool stick, bool held);
  // Lets go of whatever the controllers hold, for a change of mode or an unplugged one.
  void releaseController();
  float steeringDirection() const;
  std::map<int32_t, int> bindings_;  // SDL key to its place in kKeyBindingLines
  KeyBindings keys_;
  bool keyLeft_ = false, keyRight_ = false, keyA_ = false, keyD_ = false;
  bool padLeft_ = false, padRight_ = false;
  float stick_ = 0.0f;                         // the left stick past its dead zone, -1..1
  bool serveHeld_ = false, steerHeld_ = false;  // left and right button stand-ins
  bool padA_ = false, padB_ = false, padTrigger_ = false;
  bool menuMode_ = false;
  // The left stick and right trigger as last reported (-1..1, and raw).
  float stickX_ = 0.0f, stickY_ = 0.0f;
  int trigger_ = -32768;
  // The stick or trigger was off its rest when the mode changed: it counts again once back there.
  bool stickHeldOver_ = false, triggerHeldOver_ = false;
  // Up, Down, Left, Right in menu mode: held by the d-pad, by the stick, and
  // the time left to the next repeat.
  struct MenuDirection {
    bool pad = false, stick = false;
    double untilRepeat = 0.0;
  };
  MenuDirection menuDirections_[4];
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
