// The player's keys and the controller in menus: which key names can be
// bound, SDL keys turned into the game's keys through the bindings, the name
// of the last key pressed, and a game controller driving menus (SDL's virtual
// joystick on the offscreen driver).
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/key_names.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_input.h"

namespace bf {
namespace {

TEST(KeyNames, NamedKeysAreTheDesktopsOwnNames) {
  // A name SDL spells otherwise could be written to the settings but never pressed.
  for (const std::string& name : namedKeyNames()) {
    const SDL_Keycode key = SDL_GetKeyFromName(name.c_str());
    ASSERT_NE(key, SDLK_UNKNOWN) << name;
    EXPECT_EQ(SDL_GetKeyName(key), name);
  }
  for (const char* name : {"P", ",", "1", "\xc3\xb6"}) {
    const SDL_Keycode key = SDL_GetKeyFromName(name);
    ASSERT_NE(key, SDLK_UNKNOWN) << name;
    EXPECT_EQ(SDL_GetKeyName(key), std::string(name));
  }
}

TEST(KeyNames, WhichNamesCanBeBound) {
  struct Row {
    std::string name;
    bool known, fixed;
  } rows[] = {
      {"P", true, false},           {"Space", true, false},       {"Left Shift", true, false},
      {"Keypad 5", true, false},    {"F12", true, false},         {"\xc3\xb6", true, false},
      {",", true, false},           {"Tab", true, false},         {"Right GUI", true, false},
      // The game's own keys.
      {"F1", true, true},           {"F11", true, true},          {"Escape", true, true},
      {"Return", true, true},       {"Keypad Enter", true, true}, {"Left", true, true},
      {"Up", true, true},           {"A", true, true},            {"D", true, true},
      {"W", true, true},            {"F", true, true},            {"-", true, true},
      {"=", true, true},            {"Keypad +", true, true},     {"Pause", true, true},
      {"Backspace", true, true},
      // Not a key's name: lower case (before canonicalKeyName), words SDL
      // does not use, two characters, controls, a lone space, broken UTF-8.
      {"p", false, false},          {"space", false, false},      {"Shift", false, false},
      {"PP", false, false},         {"", false, false},           {" ", false, false},
      {"\t", false, false},         {"\x7f", false, false},       {"\xc3", false, false},
      {"\xc3\xb6\xc3\xb6", false, false}, {"\xc2\x85", false, false},
      {std::string(kKeyNameMax + 1, 'X'), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(knownKeyName(row.name), row.known);
    EXPECT_EQ(fixedKeyName(row.name), row.fixed);
    EXPECT_EQ(keyNameProblem(row.name).empty(), row.known && !row.fixed);
  }
  EXPECT_EQ(canonicalKeyName("q"), "Q");
  EXPECT_EQ(canonicalKeyName("Q"), "Q");
  EXPECT_EQ(canonicalKeyName("space"), "space");
}

TEST(KeyNames, BindingsAreRefusedForAnUnknownOrFixedKeyOrAKeyBoundTwice) {
  EXPECT_EQ(keyBindingsProblem(KeyBindings{}), "");
  struct Row {
    const char* what;
    std::function<void(KeyBindings&)> change;
    const char* problem;  // a part of the problem named, "" for none
  } rows[] = {
      {"swapped", [](KeyBindings& k) { k.pause = "G", k.magnet = "P"; }, ""},
      {"shifts apart", [](KeyBindings& k) { k.serve = "Left Shift", k.steer = "Right Shift"; }, ""},
      {"unknown", [](KeyBindings& k) { k.music = "Mute Key"; }, "key-music"},
      {"fixed", [](KeyBindings& k) { k.effects = "F1"; }, "key-effects"},
      {"twice", [](KeyBindings& k) { k.steer = "P"; }, "key-steer"},
      {"twice with a default", [](KeyBindings& k) { k.serve = "G"; }, "key-serve"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    KeyBindings keys;
    row.change(keys);
    const std::string problem = keyBindingsProblem(keys);
    if (row.problem[0] == '\0')
      EXPECT_EQ(problem, "");
    else
      EXPECT_NE(problem.find(row.problem), std::string::npos) << problem;
  }
}

TEST(KeyNames, EitherShiftShowsAsShiftUnlessTheOtherIsBound) {
  KeyBindings keys;
  EXPECT_EQ(shownKeyName(keys, keys.steer), "Shift");
  EXPECT_EQ(shownKeyName(keys, keys.serve), "Space");
  keys.serve = "Right Shift";
  EXPECT_EQ(shownKeyName(keys, keys.steer), "Left Shift");
  EXPECT_EQ(shownKeyName(keys, keys.serve), "Right Shift");
  keys.serve = "Right Alt";
  EXPECT_EQ(shownKeyName(keys, keys.serve), "Alt");
}

// The desktop's input on SDL's offscreen driver (what ctest sets).
class BindingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    ASSERT_TRUE(makeDesktopServices(false, services_, error)) << error;
    input_ = dynamic_cast<SdlInput*>(services_.input.get());
    ASSERT_NE(input_, nullptr);
  }
  void key(SDL_Keycode sym, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    input_->handle(e);
  }
  void bind(const KeyBindings& keys) {
    InputOptions options;
    options.keys = keys;
    input_->setInputOptions(options);
  }
  // The game keys that had hits since the last call (each read, so reset).
  std::map<int, int> gameKeyHits() {
    std::map<int, int> hits;
    for (int code : {kKeyP, kKeyG, kKeyM, kKeyS, kKeySpace, kKeyPause, kKeyEnter, kKeyEscape, kKeyPlus,
                     kKeyMinus, kKeyUp, kKeyDown, kKeyLeft, kKeyRight, kKeyF1, kKeyF11})
      if (const int n = input_->keyHit(code); n != 0) hits[code] = n;
    return hits;
  }

  Services services_;
  SdlInput* input_ = nullptr;
};

// Each press through the bindings: the game's key it gives (none: -1), and
// whether it presses the left button or holds the right one.
TEST_F(BindingsTest, KeysReachTheGameThroughTheBindings) {
  KeyBindings swapped;
  swapped.pause = "G";
  swapped.magnet = "P";
  KeyBindings moved;
  moved.pause = "Q";
  moved.magnet = "Keypad 5";
  moved.music = "F5";
  moved.effects = "\xc3\xb6";
  moved.serve = "Left Ctrl";
  moved.steer = "Tab";
  KeyBindings shifts;
  shifts.serve = "Left Shift";
  shifts.steer = "Right Shift";
  KeyBindings refused;
  refused.pause = "Escape";  // a fixed key: the defaults stand instead
  refused.magnet = "Q";
  struct Row {
    const char* what;
    const KeyBindings* keys;
    SDL_Keycode pressed;
    int gameKey;
    bool left, right;
  } rows[] = {
      // The defaults are the game's keys as they always were.
      {"P", nullptr, SDLK_p, kKeyP, false, false},
      {"G", nullptr, SDLK_g, kKeyG, false, false},
      {"M", nullptr, SDLK_m, kKeyM, false, false},
      {"S", nullptr, SDLK_s, kKeyS, false, false},
      {"Space", nullptr, SDLK_SPACE, kKeySpace, true, false},
      {"left Shift", nullptr, SDLK_LSHIFT, -1, false, true},
      {"right Shift", nullptr, SDLK_RSHIFT, -1, false, true},
      {"Pause key", nullptr, SDLK_PAUSE, kKeyPause, false, false},
      {"keypad +", nullptr, SDLK_KP_PLUS, kKeyPlus, false, false},
      {"keypad -", nullptr, SDLK_KP_MINUS, kKeyMinus, false, false},
      {"keypad Enter", nullptr, SDLK_KP_ENTER, kKeyEnter, false, false},
      {"Q unbound", nullptr, SDLK_q, -1, false, false},
      // Swapped: each key does the other's work.
      {"swapped G", &swapped, SDLK_g, kKeyP, false, false},
      {"swapped P", &swapped, SDLK_p, kKeyG, false, false},
      // Moved: the new keys act, the old ones are free.
      {"moved pause", &moved, SDLK_q, kKeyP, false, false},
      {"old pause", &moved, SDLK_p, -1, false, false},
      {"moved magnet", &moved, SDLK_KP_5, kKeyG, false, false},
      {"moved music", &moved, SDLK_F5, kKeyM, false, false},
      {"moved effects", &moved, SDL_Keycode(0xf6), kKeyS, false, false},
      {"moved serve", &moved, SDLK_LCTRL, kKeySpace, true, false},
      {"moved serve, other Ctrl", &moved, SDLK_RCTRL, kKeySpace, true, false},
      {"old serve", &moved, SDLK_SPACE, -1, false, false},
      {"moved steer", &moved, SDLK_TAB, -1, false, true},
      {"old steer", &moved, SDLK_LSHIFT, -1, false, false},
      {"fixed keys stay", &moved, SDLK_ESCAPE, kKeyEscape, false, false},
      // Each Shift its own action once both are bound.
      {"left Shift serves", &shifts, SDLK_LSHIFT, kKeySpace, true, false},
      {"right Shift steers", &shifts, SDLK_RSHIFT, -1, false, true},
      // Bindings that cannot stand leave the defaults.
      {"refused P", &refused, SDLK_p, kKeyP, false, false},
      {"refused Q", &refused, SDLK_q, -1, false, false},
      {"refused Escape", &refused, SDLK_ESCAPE, kKeyEscape, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    bind(row.keys ? *row.keys : KeyBindings{});
    gameKeyHits();
    input_->mouseHit(kMouseLeft);
    key(row.pressed, true);
    const std::map<int, int> expected =
        row.gameKey < 0 ? std::map<int, int>{} : std::map<int, int>{{row.gameKey, 1}};
    EXPECT_EQ(gameKeyHits(), expected);
    EXPECT_EQ(input_->mouseHit(kMouseLeft), row.left ? 1 : 0);
    EXPECT_EQ(input_->mouseDown(kMouseRight), row.right ? 1 : 0);
    key(row.pressed, false);
    EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
    EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  }
}

// A key held while the bindings change is let go (its release would find no
// action under the new ones); a change of other options keeps it held.
TEST_F(BindingsTest, NewBindingsLetGoOfAHeldKey) {
  key(SDLK_LSHIFT, true);
  ASSERT_EQ(input_->mouseDown(kMouseRight), 1);
  InputOptions options;
  options.paddleSpeed = 150;
  input_->setInputOptions(options);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  options.keys.steer = "Tab";
  input_->setInputOptions(options);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  key(SDLK_LSHIFT, false);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
}

// The name of the last key pressed, once, for a screen that binds a key;
// a held key's repeats change nothing, and typing a name does not hide it.
TEST_F(BindingsTest, TheLastKeyPressedIsNamedOnce) {
  EXPECT_EQ(input_->takePressedKeyName(), "");
  key(SDLK_KP_5, true);
  EXPECT_EQ(input_->takePressedKeyName(), "Keypad 5");
  EXPECT_EQ(input_->takePressedKeyName(), "");
  key(SDLK_q, true);
  key(SDLK_RSHIFT, true);
  key(SDLK_q, true, true);
  EXPECT_EQ(input_->takePressedKeyName(), "Right Shift");
  input_->setTextInput(true);
  key(SDLK_SPACE, true);
  EXPECT_EQ(input_->takePressedKeyName(), "Space");
  input_->setTextInput(false);
  key(SDLK_ESCAPE, true);
  EXPECT_EQ(input_->takePressedKeyName(), "Escape");
}

// A game controller as SDL's virtual joystick, plugged in for each test.
class MenuPadTest : public BindingsTest {
 protected:
  void SetUp() override {
    BindingsTest::SetUp();
    if (HasFatalFailure()) return;
    // The offscreen window never has the focus, which SDL otherwise wants for controller events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                       SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index_, 0) << SDL_GetError();
    pad_ = SDL_JoystickOpen(index_);
    ASSERT_NE(pad_, nullptr);
    events();
    ASSERT_EQ(input_->controllerCount(), 1);
    input_->moveMouse(320, 240);
  }
  void TearDown() override {
    if (pad_) SDL_JoystickClose(pad_);
    if (index_ >= 0) SDL_JoystickDetachVirtual(index_);
    events();
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
  }
  // The events only, so that the clock's time between pumps moves nothing here.
  void events() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) input_->handle(e);
  }
  void press(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad_, button, down ? 1 : 0);
    events();
  }
  void axis(SDL_GameControllerAxis which, int value) {
    SDL_JoystickSetVirtualAxis(pad_, which, Sint16(value));
    events();
  }
  // Time passing in 10 ms steps, as frames' pumps would pass it.
  void wait(double seconds) {
    for (int i = 0; i < int(seconds * 100.0 + 0.5); ++i) {
      input_->steer(0.01);
      input_->repeatMenuKeys(0.01);
    }
  }

  int index_ = -1;
  SDL_Joystick* pad_ = nullptr;
};

// In menu mode each push is one key hit and neither moves the pointer nor
// clicks; in play the same pushes give no key hit at all.
TEST_F(MenuPadTest, PushesAreMenuKeysInMenuModeOnly) {
  auto button = [this](SDL_GameControllerButton b) {
    return [this, b](bool down) { press(b, down); };
  };
  auto stick = [this](SDL_GameControllerAxis a, int value) {
    return [this, a, value](bool down) { axis(a, down ? value : 0); };
  };
  struct PadRow {
    const char* what;
    std::function<void(bool)> hold;  // pushes (true) or lets go (false)
    int menuKey;
  };
  const PadRow rows[] = {
      {"d-pad up", button(SDL_CONTROLLER_BUTTON_DPAD_UP), kKeyUp},
      {"d-pad down", button(SDL_CONTROLLER_BUTTON_DPAD_DOWN), kKeyDown},
      {"d-pad left", button(SDL_CONTROLLER_BUTTON_DPAD_LEFT), kKeyLeft},
      {"d-pad right", button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT), kKeyRight},
      {"stick up", stick(SDL_CONTROLLER_AXIS_LEFTY, -32767), kKeyUp},
      {"stick down", stick(SDL_CONTROLLER_AXIS_LEFTY, 32767), kKeyDown},
      {"stick left", stick(SDL_CONTROLLER_AXIS_LEFTX, -32767), kKeyLeft},
      {"stick right", stick(SDL_CONTROLLER_AXIS_LEFTX, 32767), kKeyRight},
      {"A", button(SDL_CONTROLLER_BUTTON_A), kKeyEnter},
      {"B", button(SDL_CONTROLLER_BUTTON_B), kKeyEscape},
  };
  for (const PadRow& row : rows) {
    SCOPED_TRACE(row.what);
    input_->setMenuMode(true);
    input_->moveMouse(320, 240);
    row.hold(true);
    wait(0.2);
    row.hold(false);
    EXPECT_EQ(gameKeyHits(), (std::map<int, int>{{row.menuKey, 1}}));
    EXPECT_EQ(input_->mouseX(), 320);
    for (int b : {kMouseLeft, kMouseRight}) EXPECT_EQ(input_->mouseHit(b), 0) << b;

    input_->setMenuMode(false);
    row.hold(true);
    wait(0.2);
    row.hold(false);
    EXPECT_EQ(gameKeyHits(), (std::map<int, int>{}));
    input_->mouseHit(kMouseLeft);
    input_->mouseHit(kMouseRight);
  }
  // A stick barely pushed is no direction.
  input_->setMenuMode(true);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 12000);
  EXPECT_EQ(gameKeyHits(), (std::map<int, int>{}));
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
}

// Held, a direction repeats after 400 ms and then every 120 ms until let go;
// the d-pad and the stick held the same way are one hold.
TEST_F(MenuPadTest, AHeldDirectionRepeats) {
  input_->setMenuMode(true);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  EXPECT_EQ(input_->keyHit(kKeyDown), 1);
  wait(0.39);
  EXPECT_EQ(input_->keyHit(kKeyDown), 0);
  wait(0.02);
  EXPECT_EQ(input_->keyHit(kKeyDown), 1);
  wait(0.12);
  EXPECT_EQ(input_->keyHit(kKeyDown), 1);
  wait(0.36);
  EXPECT_EQ(input_->keyHit(kKeyDown), 3);
  // The stick joins the hold: no new press; the d-pad let go, the stick keeps it.
  axis(SDL_CONTROLLER_AXIS_LEFTY, 32767);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_EQ(input_->keyHit(kKeyDown), 0);
  wait(0.12);
  EXPECT_EQ(input_->keyHit(kKeyDown), 1);
  axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
  wait(1.0);
  EXPECT_EQ(input_->keyHit(kKeyDown), 0);
  // A new push starts over with the long wait.
  press(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  wait(0.3);
  EXPECT_EQ(input_->keyHit(kKeyUp), 1);
  press(SDL_CONTROLLER_BUTTON_DPAD_UP, false);
  // Nothing repeats in play.
  input_->setMenuMode(false);
  press(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
  wait(1.0);
  EXPECT_EQ(input_->keyHit(kKeyUp), 0);
}

// Leaving menu mode: the presses not read yet are dropped, and what is still
// held (stick, A, trigger) does nothing in play until let go and used again.
TEST_F(MenuPadTest, NothingCarriesFromTheMenusIntoPlay) {
  input_->setMenuMode(true);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
  press(SDL_CONTROLLER_BUTTON_A, true);
  press(SDL_CONTROLLER_BUTTON_START, true);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  input_->setMenuMode(false);
  EXPECT_EQ(gameKeyHits(), (std::map<int, int>{}));
  EXPECT_EQ(input_->keyHit(kKeyAny), 0);
  EXPECT_EQ(input_->keysHit(), 0);
  wait(0.5);
  EXPECT_EQ(gameKeyHits(), (std::map<int, int>{}));
  EXPECT_EQ(input_->mouseX(), 320);
  // A held stick and trigger wobble: still nothing.
  axis(SDL_CONTROLLER_AXIS_LEFTX, -30000);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000);
  wait(0.3);
  EXPECT_EQ(input_->mouseX(), 320);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  press(SDL_CONTROLLER_BUTTON_A, false);
  press(SDL_CONTROLLER_BUTTON_DPAD_DOWN, false);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseHit(kMouseRight), 0);
  // Let go and used again, they play as ever.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  wait(0.25);
  EXPECT_NEAR(input_->mouseX(), 320 - 120, 3);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  press(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 1);
  press(SDL_CONTROLLER_BUTTON_A, false);

  // Into the menus with the stick held from play: no direction until it is let go.
  input_->setMenuMode(true);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32000);
  wait(0.5);
  EXPECT_EQ(input_->keyHit(kKeyLeft), 0);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  EXPECT_EQ(input_->keyHit(kKeyLeft), 1);
}

// While a name is typed, A is Enter too (the click it also gives waits).
TEST_F(MenuPadTest, AConfirmsANameInPlay) {
  input_->setTextInput(true);
  press(SDL_CONTROLLER_BUTTON_A, true);
  press(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(input_->keyHit(kKeyEnter), 1);
  input_->setTextInput(false);
  press(SDL_CONTROLLER_BUTTON_A, true);
  press(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(input_->keyHit(kKeyEnter), 0);
}

}  // namespace
}  // namespace bf
