#include "platform/sdl/sdl_input.h"

#include <SDL.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/fresh_seed.h"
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

// SDL's key to the game's key code; kKeyAny for keys the game does not name.
int gameKey(SDL_Keycode sym, Uint16 mod) {
  switch (sym) {
    case SDLK_ESCAPE: return kKeyEscape;
    case SDLK_PAUSE: return kKeyPause;
    case SDLK_g: return kKeyG;
    case SDLK_m: return kKeyM;
    case SDLK_p: return kKeyP;
    case SDLK_s: return kKeyS;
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
    case SDLK_SPACE: return kKeySpace;
    case SDLK_UP: return kKeyUp;
    case SDLK_DOWN: return kKeyDown;
    case SDLK_f: return kKeyF;
    case SDLK_w: return kKeyW;
    default: return kKeyAny;
  }
}

}  // namespace

SdlInput::SdlInput(std::shared_ptr<SdlWindow> window) : window_(std::move(window)) {
  x_ = window_->screenWidth() / 2;
  y_ = window_->screenHeight() / 2;
}

void SdlInput::pump() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) handle(event);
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
      if (!released_) pointTo(event.motion.x, event.motion.y);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      pointTo(event.button.x, event.button.y);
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
  x_ = p.x;
  y_ = p.y;
}

int SdlInput::mouseDown(int button) {
  return button >= 1 && button <= 3 ? down_[button] : 0;
}

int SdlInput::mouseHit(int button) {
  if (button < 1 || button > 3) return 0;
  return std::exchange(buttonHits_[button], 0);
}

int SdlInput::keyHit(int key) {
  switch (key) {
    default: {
      const auto found = keyHits_.find(key);
      return found == keyHits_.end() ? 0 : std::exchange(found->second, 0);
    }
  }
}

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
  if (!released_) warpSystemPointer();
}

void SdlInput::warpSystemPointer() {
  if (window_->mode() == WindowMode::Offscreen) return;
  const ScreenPoint p =
      screenToWindow(window_->letterbox(), window_->screenWidth(), window_->screenHeight(), x_, y_);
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
}

}  // namespace bf
