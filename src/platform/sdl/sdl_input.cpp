#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "platform/fresh_seed.h"
#include "platform/key_names.h"
#include "platform/platform.h"
#include "platform/sdl/window.h"
#include "platform/utf8.h"

namespace bf {

namespace {

// SDL's button numbers to the game's: 1 left, 2 right, 3 middle; 0 for others.
int gameButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return kMouseLeft;
    case SDL_BUTTON_RIGHT: return kMouseRight;
    case SDL_BUTTON_MIDDLE: return kMouseMiddle;
    default: return 0;
  }
}

// The game's key code of each binding, in the order of kKeyBindingLines (the
// steer key is only ever held, as the right button).
constexpr int kBindingGameKeys[] = {kKeyP, kKeyG, kKeyM, kKeyS, kKeySpace, kKeyAny};
static_assert(std::size(kBindingGameKeys) == std::size(kKeyBindingLines));
constexpr int kServeBinding = 4, kSteerBinding = 5;
static_assert(kKeyBindingLines[kServeBinding].field == &KeyBindings::serve);
static_assert(kKeyBindingLines[kSteerBinding].field == &KeyBindings::steer);

// The menu directions' keys, in the order of SdlInput's menuDirections_.
constexpr int kMenuKeys[] = {kKeyUp, kKeyDown, kKeyLeft, kKeyRight};
constexpr int kMenuUp = 0, kMenuDown = 1, kMenuLeft = 2, kMenuRight = 3;

// A stick's travel near its centre that moves nothing (sticks rarely rest at 0).
constexpr float kStickDeadZone = 0.25f;
// The right trigger counts as held from here, and as let go below the lower mark.
constexpr int kTriggerOn = 16000;
constexpr int kTriggerOff = 8000;
// The longest step the keys take at once (after the game stood still a while).
constexpr double kLongestSteerStep = 0.1;
// In menu mode the stick gives a direction from half way out, and lets it go
// back within this much of its centre.
constexpr float kMenuStickOn = 0.5f;
constexpr float kMenuStickOff = 0.35f;

}  // namespace

SdlInput::SdlInput(std::shared_ptr<SdlWindow> window)
    : window_(std::move(window)), motion_(window_->screenWidth(), window_->screenHeight()) {
  x_ = window_->screenWidth() / 2;
  y_ = window_->screenHeight() / 2;
  steerX_ = float(x_);
  bind(KeyBindings{});
  // Controllers are optional: without the subsystem the game plays as before.
  // Those plugged in already, and later ones, arrive as device-added events.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) controllersStarted_ = true;
}

SdlInput::~SdlInput() {
  for (auto& [instance, controller] : controllers_) SDL_GameControllerClose(controller);
  controllers_.clear();
  if (controllersStarted_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void SdlInput::pump() {
  if (pumpHook_) pumpHook_();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
  const uint64_t now = SDL_GetTicks64();
  if (lastSteerMs_ != 0) {
    const double step = std::min(double(now - lastSteerMs_) / 1000.0, kLongestSteerStep);
    steer(step);
    repeatMenuKeys(step);
  }
  lastSteerMs_ = now;
}

void SdlInput::handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      quit_ = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        window_->repaint();
      }
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        ++focusLosses_;
      }
      break;
    case SDL_MOUSEMOTION:
      // A free pointer wandering over a paused game does not move the game's pointer.
      if (released_) break;
      // The system pointer arriving where the game put it is no move of the mouse.
      if (event.motion.x == warpX_ && event.motion.y == warpY_) {
        warpX_ = warpY_ = -1;
        break;
      }
      if (options_.relativeMouse)
        moveBy(event.motion.xrel, event.motion.yrel);
      else
        pointTo(event.motion.x, event.motion.y);
      // The mouse takes over from the keys and controllers until they are pressed again.
      steering_ = false;
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // In relative mode a button's place is not the pointer's.
      if (!options_.relativeMouse) pointTo(event.button.x, event.button.y);
      const int button = gameButton(event.button.button);
      if (button == 0) break;
      const bool pressed = event.type == SDL_MOUSEBUTTONDOWN;
      down_[button] = pressed ? 1 : 0;
      if (pressed) ++buttonHits_[button];
      break;
    }
    case SDL_KEYDOWN:
      // A held key's repeats are not new presses.
      if (event.key.repeat != 0) break;
      if (event.key.keysym.sym != SDLK_ESCAPE) ++otherKeyHits_;
      ++keyHits_[kKeyAny];
      if (const int key = gameKey(event.key.keysym.sym, event.key.keysym.mod); key != kKeyAny)
        ++keyHits_[key];
      // For a screen that asks for a key to bind (SDL's names are short; cut all the same).
      if (const char* name = SDL_GetKeyName(event.key.keysym.sym); name != nullptr && name[0] != '\0')
        pressedKeyName_ = std::string(name).substr(0, kKeyNameMax);
      keyChanged(event.key.keysym.sym, true);
      break;
    case SDL_KEYUP:
      keyChanged(event.key.keysym.sym, false);
      break;
    case SDL_CONTROLLERDEVICEADDED:
      if (SDL_GameController* controller = SDL_GameControllerOpen(event.cdevice.which)) {
        const SDL_JoystickID instance = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
        // Opening one that is open already only counts another reference.
        if (controllers_.count(instance) != 0)
          SDL_GameControllerClose(controller);
        else
          controllers_[instance] = controller;
      }
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (auto found = controllers_.find(event.cdevice.which); found != controllers_.end()) {
        SDL_GameControllerClose(found->second);
        controllers_.erase(found);
        // Whatever it held is let go.
        releaseController();
        stickX_ = stickY_ = 0.0f;
        trigger_ = -32768;
        stickHeldOver_ = triggerHeldOver_ = false;
      }
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
      controllerButton(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
      break;
    case SDL_CONTROLLERAXISMOTION:
      controllerAxis(event.caxis.axis, event.caxis.value);
      break;
    case SDL_TEXTINPUT:
      if (textInput_) queueTyped(event.text.text);
      break;
    default:
      break;
  }
}

void SdlInput::pointTo(int windowX, int windowY) {
  const ScreenPoint p =
      windowToScreen(window_->letterbox(), window_->screenWidth(), window_->screenHeight(),
                     static_cast<float>(windowX), static_cast<float>(windowY));
  motion_.seenAt(p.x, p.y);
  x_ = motion_.x();
  y_ = motion_.y();
  steerX_ = float(x_);
}

void SdlInput::moveBy(int windowDx, int windowDy) {
  // The mouse's motion in window pixels, to screen pixels through the letterbox.
  const Letterbox box = window_->letterbox();
  if (box.width <= 0 || box.height <= 0) return;
  motion_.movedBy(float(windowDx) * float(window_->screenWidth()) / float(box.width),
                  float(windowDy) * float(window_->screenHeight()) / float(box.height));
  x_ = motion_.x();
  y_ = motion_.y();
  steerX_ = float(x_);
}

void SdlInput::placed() { motion_.place(x_, y_); }

void SdlInput::setInputOptions(const InputOptions& options) {
  options_ = options;
  options_.paddleSpeed = std::clamp(options_.paddleSpeed, 50, 200);
  bind(options_.keys);
  motion_.setOptions(options_.mouseSensitivity, options_.relativeMouse);
  // The mouse's next move starts from the pointer as it is now.
  placed();
  applyRelativeMode();
}

void SdlInput::applyRelativeMode() {
  if (window_->mode() == WindowMode::Offscreen) return;
  const bool on = options_.relativeMouse && confined_ && !released_;
  if (on == relativeOn_) return;
  relativeOn_ = on;
  SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  if (on) {
    // No warp is awaited in relative mode (its motion has no place to match).
    warpX_ = warpY_ = -1;
  } else {
    // Back to the system pointer: it appears where the paddle is.
    warpSystemPointer();
  }
}

void SdlInput::bind(const KeyBindings& wanted) {
  const KeyBindings keys = keyBindingsProblem(wanted).empty() ? wanted : KeyBindings{};
  if (keys == keys_ && !bindings_.empty()) return;
  // A key held under the old bindings would never be let go under the new.
  pressButton(kMouseLeft, serveHeld_, false);
  pressButton(kMouseRight, steerHeld_, false);
  keys_ = keys;
  bindings_.clear();
  const KeyBindings defaults;
  for (size_t k = 0; k < std::size(kKeyBindingLines); ++k) {
    SDL_Keycode sym = SDL_GetKeyFromName((keys.*kKeyBindingLines[k].field).c_str());
    if (sym == SDLK_UNKNOWN) sym = SDL_GetKeyFromName((defaults.*kKeyBindingLines[k].field).c_str());
    bindings_[sym] = int(k);
  }
  // A Shift (Ctrl, Alt) stands for both sides unless the other side is bound.
  for (size_t k = 0; k < std::size(kKeyBindingLines); ++k) {
    const std::string& name = keys.*kKeyBindingLines[k].field;
    if (!bindsBothSides(keys, name)) continue;
    const SDL_Keycode other = SDL_GetKeyFromName(otherSideKey(name).c_str());
    if (other != SDLK_UNKNOWN) bindings_.emplace(other, int(k));
  }
}

int SdlInput::bindingOf(int32_t sym) const {
  const auto found = bindings_.find(sym);
  return found == bindings_.end() ? -1 : found->second;
}

int SdlInput::gameKey(int32_t sym, uint16_t mod) const {
  // The keys that keep their meaning whatever is bound.
  switch (sym) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_PAUSE: return kKeyPause;
    case SDLK_BACKSPACE: return kKeyBackspace;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      // Alt+Enter switches the screen like F11.
      return (mod & KMOD_ALT) != 0 ? kKeyF11 : kKeyEnter;
    case SDLK_F1: return kKeyF1;
    case SDLK_LEFT: return kKeyLeft;
    case SDLK_RIGHT: return kKeyRight;
    case SDLK_F11: return kKeyF11;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return kKeyMinus;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return kKeyPlus;
    // The high-score table's and the watched game's keys.
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_f: return kKeyF;
    case SDLK_w: return kKeyW;
    default: break;
  }
  const int binding = bindingOf(sym);
  if (binding >= 0) return kBindingGameKeys[binding];
  // The menu's own, unless bound to an action: Q leaves, R races a table's
  // row, Y and N answer a question, Tab moves between a screen's parts.
  if (sym == SDLK_q) return kKeyQ;
  if (sym == SDLK_r) return kKeyR;
  if (sym == SDLK_y) return kKeyY;
  if (sym == SDLK_n) return kKeyN;
  if (sym == SDLK_TAB) return kKeyTab;
  return kKeyAny;
}

void SdlInput::keyChanged(int32_t sym, bool pressed) {
  // While a name is typed, letters and the space belong to the name.
  const bool typing = textInput_ && pressed;
  bool direction = false;
  switch (sym) {
    case SDLK_LEFT: keyLeft_ = pressed, direction = true; break;
    case SDLK_RIGHT: keyRight_ = pressed, direction = true; break;
    case SDLK_a: keyA_ = pressed && !typing, direction = true; break;
    case SDLK_d: keyD_ = pressed && !typing, direction = true; break;
    default: break;
  }
  const int binding = bindingOf(sym);
  if (binding == kServeBinding && !typing) pressButton(kMouseLeft, serveHeld_, pressed);
  if (binding == kSteerBinding && !typing) pressButton(kMouseRight, steerHeld_, pressed);
  if (direction && pressed && !typing) steering_ = true, steerSeconds_ = 0.0;
}

void SdlInput::controllerButton(int button, bool pressed) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      if (menuMode_) {
        if (pressed) padKeyHit(kKeyEnter);
        break;
      }
      pressButton(kMouseLeft, padA_, pressed);
      // A name is confirmed from the controller too (a click waits while it is typed).
      if (pressed && textInput_) padKeyHit(kKeyEnter);
      break;
    case SDL_CONTROLLER_BUTTON_B:
      if (menuMode_) {
        if (pressed) padKeyHit(kKeyEscape);
        break;
      }
      pressButton(kMouseRight, padB_, pressed);
      break;
    case SDL_CONTROLLER_BUTTON_START:
      // The Pause key, a key like any other.
      if (pressed) padKeyHit(kKeyPause);
      break;
    case SDL_CONTROLLER_BUTTON_BACK:
      if (pressed) padKeyHit(kKeyEscape);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      if (menuMode_) menuDirection(kMenuUp, false, pressed);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      if (menuMode_) menuDirection(kMenuDown, false, pressed);
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      if (menuMode_) {
        menuDirection(kMenuLeft, false, pressed);
        break;
      }
      padLeft_ = pressed;
      if (pressed) steering_ = true, steerSeconds_ = 0.0;
      break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      if (menuMode_) {
        menuDirection(kMenuRight, false, pressed);
        break;
      }
      padRight_ = pressed;
      if (pressed) steering_ = true, steerSeconds_ = 0.0;
      break;
    default:
      break;
  }
}

void SdlInput::controllerAxis(int axis, int value) {
  const float v = std::clamp(float(value) / 32767.0f, -1.0f, 1.0f);
  if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_LEFTY) {
    (axis == SDL_CONTROLLER_AXIS_LEFTX ? stickX_ : stickY_) = v;
    if (stickHeldOver_) {
      if (std::abs(stickX_) > kStickDeadZone || std::abs(stickY_) > kStickDeadZone) return;
      stickHeldOver_ = false;
    }
    if (menuMode_) {
      const bool across = axis == SDL_CONTROLLER_AXIS_LEFTX;
      const int less = across ? kMenuLeft : kMenuUp, more = across ? kMenuRight : kMenuDown;
      menuDirection(less, true, v <= -(menuDirections_[less].stick ? kMenuStickOff : kMenuStickOn));
      menuDirection(more, true, v >= (menuDirections_[more].stick ? kMenuStickOff : kMenuStickOn));
      return;
    }
    if (axis != SDL_CONTROLLER_AXIS_LEFTX) return;
    const float past = std::abs(v) <= kStickDeadZone ? 0.0f
                                                      : std::copysign((std::abs(v) - kStickDeadZone) /
                                                                          (1.0f - kStickDeadZone), v);
    // Leaving the dead zone is a new push.
    if (stick_ == 0.0f && past != 0.0f) steering_ = true, steerSeconds_ = 0.0;
    stick_ = past;
  } else if (axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
    trigger_ = value;
    if (triggerHeldOver_) {
      if (value >= kTriggerOff) return;
      triggerHeldOver_ = false;
    }
    if (menuMode_) return;
    if (!padTrigger_ && value >= kTriggerOn) pressButton(kMouseRight, padTrigger_, true);
    if (padTrigger_ && value < kTriggerOff) pressButton(kMouseRight, padTrigger_, false);
  }
}

void SdlInput::padKeyHit(int key) {
  std::map<int, int>& hits = menuMode_ ? menuHits_ : keyHits_;
  ++hits[key];
  ++hits[kKeyAny];
  if (key != kKeyEscape) ++(menuMode_ ? menuOtherHits_ : otherKeyHits_);
}

void SdlInput::menuDirection(int direction, bool stick, bool held) {
  MenuDirection& d = menuDirections_[direction];
  const bool before = d.pad || d.stick;
  (stick ? d.stick : d.pad) = held;
  if (before || !(d.pad || d.stick)) return;
  padKeyHit(kMenuKeys[direction]);
  d.untilRepeat = kMenuRepeatDelay;
}

void SdlInput::repeatMenuKeys(double seconds) {
  if (!menuMode_ || seconds <= 0.0) return;
  for (size_t i = 0; i < std::size(menuDirections_); ++i) {
    MenuDirection& d = menuDirections_[i];
    if (!d.pad && !d.stick) continue;
    d.untilRepeat -= seconds;
    // A hair of slack, so that steps adding up to the delay exactly repeat on time.
    while (d.untilRepeat <= 1e-9) {
      padKeyHit(kMenuKeys[i]);
      d.untilRepeat += kMenuRepeatEvery;
    }
  }
}

void SdlInput::releaseController() {
  padLeft_ = padRight_ = false;
  stick_ = 0.0f;
  pressButton(kMouseLeft, padA_, false);
  pressButton(kMouseRight, padB_, false);
  pressButton(kMouseRight, padTrigger_, false);
  for (MenuDirection& d : menuDirections_) d = MenuDirection{};
  stickHeldOver_ = std::abs(stickX_) > kStickDeadZone || std::abs(stickY_) > kStickDeadZone;
  triggerHeldOver_ = trigger_ >= kTriggerOff;
}

void SdlInput::setMenuMode(bool on) {
  if (on == menuMode_) return;
  releaseController();
  menuMode_ = on;
  // Nothing a controller did in the menus reaches play.
  if (!on) {
    menuHits_.clear();
    menuOtherHits_ = 0;
  }
}

void SdlInput::pressButton(int button, bool& held, bool pressed) {
  if (pressed && !held) ++buttonHits_[button];
  held = pressed;
}

float SdlInput::steeringDirection() const {
  const float keys = float(int(keyRight_ || keyD_ || padRight_) - int(keyLeft_ || keyA_ || padLeft_));
  return std::clamp(keys + stick_, -1.0f, 1.0f);
}

void SdlInput::steer(double seconds) {
  const float direction = steeringDirection();
  if (direction == 0.0f) {
    steerSeconds_ = 0.0;
    // Once the keys stop, the system pointer comes to the paddle, so that the
    // mouse carries on from there.
    if (steered_) {
      steered_ = false;
      if (!released_) warpSystemPointer();
    }
    return;
  }
  if (!steering_ || released_ || textInput_ || seconds <= 0.0) return;
  // From a third of full speed to all of it within the ramp.
  steerSeconds_ += seconds;
  const double share = std::min(1.0, 1.0 / 3.0 + 2.0 / 3.0 * steerSeconds_ / kSteerRampSeconds);
  const float limit = float(window_->screenWidth() - 1);
  const float speed = kSteerPixelsPerSecond * float(options_.paddleSpeed) / 100.0f;
  steerX_ = std::clamp(steerX_ + direction * speed * float(share * seconds), 0.0f, limit);
  x_ = int(std::lround(steerX_));
  placed();
  steered_ = true;
}

int SdlInput::mouseDown(int button) {
  switch (button) {
    case kMouseLeft: return down_[button] != 0 || serveHeld_ || padA_ ? 1 : 0;
    case kMouseRight: return down_[button] != 0 || steerHeld_ || padB_ || padTrigger_ ? 1 : 0;
    case kMouseMiddle: return down_[button];
    default: return 0;
  }
}

int SdlInput::mouseHit(int button) {
  if (button < 1 || button > 3) return 0;
  return std::exchange(buttonHits_[button], 0);
}

int SdlInput::keyHit(int key) {
  int hits = 0;
  for (std::map<int, int>* from : {&keyHits_, &menuHits_})
    if (const auto found = from->find(key); found != from->end()) hits += std::exchange(found->second, 0);
  return hits;
}

int SdlInput::keysHit() { return std::exchange(otherKeyHits_, 0) + std::exchange(menuOtherHits_, 0); }

void SdlInput::setTextInput(bool on) {
  textInput_ = on;
  typed_.clear();
  if (on)
    SDL_StartTextInput();
  else
    SDL_StopTextInput();
}

int SdlInput::typedCharacter() {
  if (typed_.empty()) return 0;
  const int code = typed_.front();
  typed_.pop_front();
  return code;
}

int SdlInput::outsideFact(int question, int value) {
  return question == kFactFreshSeed ? freshSeed() : value;
}

void SdlInput::queueTyped(const char* utf8) {
  for (int code : utf8CodePoints(utf8)) typed_.push_back(code);
}

void SdlInput::flushMouse() {
  std::fill(std::begin(down_), std::end(down_), 0);
  std::fill(std::begin(buttonHits_), std::end(buttonHits_), 0);
}

void SdlInput::moveMouse(int x, int y) {
  const int w = window_->screenWidth();
  const int h = window_->screenHeight();
  x_ = std::clamp(x, 0, w - 1);
  y_ = std::clamp(y, 0, h - 1);
  steerX_ = float(x_);
  placed();
  if (!released_) warpSystemPointer();
}

void SdlInput::warpSystemPointer() {
  // A relative-mode pointer is SDL's, hidden and held; moving it would count as motion.
  if (window_->mode() == WindowMode::Offscreen || relativeOn_) return;
  const ScreenPoint p =
      screenToWindow(window_->letterbox(), window_->screenWidth(), window_->screenHeight(), x_, y_);
  warpX_ = p.x;
  warpY_ = p.y;
  SDL_WarpMouseInWindow(window_->window(), p.x, p.y);
}

void SdlInput::setPointerConfined(bool confined) {
  released_ = !confined;
  if (confined == confined_ || window_->mode() == WindowMode::Offscreen) return;
  confined_ = confined;
  // The grab keeps absolute positions, so the paddle stays exactly under the
  // pointer; coming back, the pointer starts where the game left it.
  if (confined) warpSystemPointer();
  SDL_SetWindowGrab(window_->window(), confined ? SDL_TRUE : SDL_FALSE);
  applyRelativeMode();
}

}  // namespace bf
