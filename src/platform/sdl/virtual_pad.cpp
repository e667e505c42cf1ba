#include "platform/sdl/virtual_pad.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/outside_text.h"
#include "platform/sdl/sdl_input.h"

namespace bf {

namespace {

constexpr const char* kName = "Brickfall test controller";

// The joystick's buttons and axes are numbered as SDL's game controller numbers
// them (SDL maps a virtual game controller that way, and the mapping added
// below, for an SDL that would not, says the same).
SDL_GameControllerButton sdlButton(PadButton b) {
  switch (b) {
    case PadButton::A: return SDL_CONTROLLER_BUTTON_A;
    case PadButton::B: return SDL_CONTROLLER_BUTTON_B;
    case PadButton::X: return SDL_CONTROLLER_BUTTON_X;
    case PadButton::Y: return SDL_CONTROLLER_BUTTON_Y;
    case PadButton::Start: return SDL_CONTROLLER_BUTTON_START;
    case PadButton::Back: return SDL_CONTROLLER_BUTTON_BACK;
    case PadButton::DpadUp: return SDL_CONTROLLER_BUTTON_DPAD_UP;
    case PadButton::DpadDown: return SDL_CONTROLLER_BUTTON_DPAD_DOWN;
    case PadButton::DpadLeft: return SDL_CONTROLLER_BUTTON_DPAD_LEFT;
    case PadButton::DpadRight: return SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
  }
  return SDL_CONTROLLER_BUTTON_INVALID;
}

SDL_GameControllerAxis sdlAxis(PadAxis a) {
  switch (a) {
    case PadAxis::LeftX: return SDL_CONTROLLER_AXIS_LEFTX;
    case PadAxis::LeftY: return SDL_CONTROLLER_AXIS_LEFTY;
    case PadAxis::RightTrigger: return SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
  }
  return SDL_CONTROLLER_AXIS_INVALID;
}

// A game-controller mapping for the joystick at `index`, button and axis n as
// SDL's controller button and axis n.
bool addMapping(int index) {
  char guid[64] = {};
  SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
  const std::string mapping = std::string(guid) + "," + kName +
                              ",a:b0,b:b1,x:b2,y:b3,back:b4,guide:b5,start:b6,leftstick:b7,"
                              "rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,"
                              "dpleft:b13,dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,"
                              "lefttrigger:a4,righttrigger:a5,";
  return SDL_GameControllerAddMapping(mapping.c_str()) >= 0 && SDL_IsGameController(index);
}

}  // namespace

VirtualPad::VirtualPad(const std::string& scriptPath) {
  std::string why;
  if (!script_.open(scriptPath, why)) {
    why_ = "cannot read " + quotedText(scriptPath) + ": " + why;
    return;
  }
  // A hold of our own on the subsystem: the joystick stays valid until we
  // detach it, whichever of the input and the pad goes first.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
    why_ = std::string("no game controller support: ") + SDL_GetError();
    return;
  }
  started_ = true;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  desc.naxes = SDL_CONTROLLER_AXIS_MAX;
  desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  desc.name = kName;
  const int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    why_ = std::string("cannot attach a virtual joystick: ") + SDL_GetError();
    return;
  }
  if (!SDL_IsGameController(index) && !addMapping(index)) {
    why_ = "the virtual joystick is no game controller to SDL";
    SDL_JoystickDetachVirtual(index);
    return;
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(index);
  if (joystick == nullptr) {
    why_ = std::string("cannot open the virtual joystick: ") + SDL_GetError();
    SDL_JoystickDetachVirtual(index);
    return;
  }
  joystick_ = joystick;
  instance_ = SDL_JoystickInstanceID(joystick);
  // A trigger's raw axis rests at its lowest, as on a real controller.
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_JOYSTICK_AXIS_MIN);
  SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, SDL_JOYSTICK_AXIS_MIN);
}

VirtualPad::~VirtualPad() {
  if (joystick_ != nullptr) {
    SDL_JoystickClose(joystick_);
    // Device indices move as devices come and go: find ours by its instance.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
      if (SDL_JoystickGetDeviceInstanceID(i) == instance_) {
        SDL_JoystickDetachVirtual(i);
        break;
      }
    }
  }
  if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

void VirtualPad::pump() {
  if (joystick_ == nullptr) return;
  // Until the game has opened the controller (its device-added event comes
  // with the first pump), commands wait in the file: a change before that
  // would reach no one.
  if (SDL_GameControllerFromInstanceID(instance_) == nullptr) return;
  script_.poll();
  for (const std::string& warning : script_.takeWarnings())
    std::fprintf(stderr, "brickfall: test controller: %s\n", warning.c_str());
  for (const PadChange& c : script_.nextPump()) {
    if (c.isAxis)
      SDL_JoystickSetVirtualAxis(joystick_, sdlAxis(PadAxis(c.index)), Sint16(c.value));
    else
      SDL_JoystickSetVirtualButton(joystick_, sdlButton(PadButton(c.index)), Uint8(c.value));
  }
}

void attachTestPadIfAsked(SdlInput& input) {
  const char* path = std::getenv(VirtualPad::kVariable);
  if (path == nullptr || *path == '\0') return;
  auto pad = std::make_shared<VirtualPad>(path);
  if (!pad->ready()) {
    std::fprintf(stderr, "brickfall: test controller: %s\n", pad->why().c_str());
    return;
  }
  std::fprintf(stderr, "brickfall: test controller attached, reading %s\n",
               quotedText(path).c_str());
  input.setPumpHook([pad] { pad->pump(); });
}

}  // namespace bf
