// The window side: where the screen sits in a window, the pointer mapping both
// ways, SDL events turned into the game's buttons and keys, and the factories.
#include <gtest/gtest.h>

#include <SDL.h>
#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/sdl_input.h"
#include "platform/stop_signals.h"

namespace bf {
namespace {

TEST(LetterboxTest, FitsTheScreenKeepingItsAspect) {
  struct Case {
    int windowW, windowH;
    Letterbox expected;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480, true}},
      {1280, 960, {0, 0, 1280, 960, true}},
      {1920, 1080, {240, 0, 1440, 1080, false}},
      {1280, 1024, {0, 32, 1280, 960, true}},
      {800, 800, {0, 100, 800, 600, false}},
      {320, 480, {0, 120, 320, 240, false}},
      {0, 480, {0, 0, 0, 0, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.windowW) + "x" + std::to_string(c.windowH));
    const Letterbox box = fitLetterbox(c.windowW, c.windowH, 640, 480);
    EXPECT_EQ(box.x, c.expected.x);
    EXPECT_EQ(box.y, c.expected.y);
    EXPECT_EQ(box.width, c.expected.width);
    EXPECT_EQ(box.height, c.expected.height);
    EXPECT_EQ(box.wholeScale, c.expected.wholeScale);
  }
}

// The window with openbox's frame (1, 1, 20, 5) must fit whole on the desktop:
// a desktop whose height is a multiple of 480 takes the next scale down.
TEST(LetterboxTest, FramedWindowTakesTheLargestScaleWhoseFrameFitsCentred) {
  struct Case {
    int areaX, areaY, areaW, areaH;
    int scale, frameX, frameY;
  };
  const Case cases[] = {
      {0, 0, 1280, 960, 1, 319, 227},   {0, 0, 2560, 1440, 2, 639, 227},
      {0, 0, 1920, 1080, 2, 319, 47},   {0, 0, 1366, 768, 1, 362, 131},
      {0, 0, 1282, 985, 2, 0, 0},       {0, 0, 1281, 985, 1, 319, 240},
      {100, 30, 1820, 1050, 2, 369, 62}, {0, 0, 600, 400, 1, 0, 0},
  };
  for (const Case& c : cases) {
    const FramedPlacement p = placeFramedWindow(c.areaX, c.areaY, c.areaW, c.areaH, 20, 1, 5, 1, 640, 480);
    SCOPED_TRACE(std::to_string(c.areaW) + "x" + std::to_string(c.areaH));
    EXPECT_EQ(p.scale, c.scale);
    EXPECT_EQ(p.width, 640 * c.scale);
    EXPECT_EQ(p.height, 480 * c.scale);
    EXPECT_EQ(p.frameX, c.frameX);
    EXPECT_EQ(p.frameY, c.frameY);
  }
}

TEST(LetterboxTest, WholeScaleThatFitsIsAtLeastOne) {
  EXPECT_EQ(wholeScaleThatFits(1920, 1050, 640, 480), 2);
  EXPECT_EQ(wholeScaleThatFits(2560, 1400, 640, 480), 2);
  EXPECT_EQ(wholeScaleThatFits(2560, 1440, 640, 480), 3);
  EXPECT_EQ(wholeScaleThatFits(600, 400, 640, 480), 1);
}

TEST(LetterboxTest, WindowPointsMapIntoTheScreenAndClamp) {
  const Letterbox box = fitLetterbox(1920, 1080, 640, 480);  // 1440 x 1080 at x 240
  struct Case {
    float wx, wy;
    int sx, sy;
  };
  const Case cases[] = {
      {240, 0, 0, 0},        {242.9f, 2.9f, 1, 1},   {960, 540, 320, 240},
      {1679, 1079, 639, 479}, {100, 500, 0, 222},     {1900, 500, 639, 222},
      {-50, -50, 0, 0},       {5000, 5000, 639, 479},
  };
  for (const Case& c : cases) {
    const ScreenPoint p = windowToScreen(box, 640, 480, c.wx, c.wy);
    EXPECT_EQ(p.x, c.sx) << c.wx;
    EXPECT_EQ(p.y, c.sy) << c.wy;
  }
  const ScreenPoint corner = screenToWindow(box, 640, 480, 700, -10);
  EXPECT_EQ(windowToScreen(box, 640, 480, corner.x, corner.y).x, 639);
  EXPECT_EQ(windowToScreen(box, 640, 480, corner.x, corner.y).y, 0);
}

// Moving the pointer to a screen pixel and reading it back gives that pixel,
// for every pixel and windows at whole and fractional scales.
TEST(LetterboxTest, ScreenToWindowRoundTrips) {
  const int sizes[][2] = {{640, 480}, {1920, 1080}, {1024, 768}, {1366, 768}, {1280, 960},
                          {700, 500},  {768, 576}};
  for (const auto& size : sizes) {
    const Letterbox box = fitLetterbox(size[0], size[1], 640, 480);
    for (int x = 0; x < 640; ++x) {
      const ScreenPoint w = screenToWindow(box, 640, 480, x, 240);
      ASSERT_EQ(windowToScreen(box, 640, 480, w.x, w.y).x, x) << size[0] << "x" << size[1];
      ASSERT_GE(w.x, box.x);
      ASSERT_LT(w.x, box.x + box.width);
    }
    for (int y = 0; y < 480; ++y) {
      const ScreenPoint w = screenToWindow(box, 640, 480, 320, y);
      ASSERT_EQ(windowToScreen(box, 640, 480, w.x, w.y).y, y) << size[0] << "x" << size[1];
    }
  }
}

// Desktop services on SDL's offscreen driver (what ctest sets).
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    ASSERT_TRUE(makeDesktopServices(false, services_, error)) << error;
    ASSERT_TRUE(error.empty());
    input_ = dynamic_cast<SdlInput*>(services_.input.get());
    ASSERT_NE(input_, nullptr);
  }

  void button(int sdlButton, bool down, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = static_cast<Uint8>(sdlButton);
    e.button.x = x;
    e.button.y = y;
    input_->handle(e);
  }
  void key(SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    input_->handle(e);
  }
  void keyUp(SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = sym;
    input_->handle(e);
  }
  // Steps the keys' movement in 10 ms steps, as the pumps of frames would.
  void steerFor(double seconds) {
    for (int i = 0; i < int(seconds * 100.0 + 0.5); ++i) input_->steer(0.01);
  }
  void motion(int x, int y, int xrel = 0, int yrel = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    input_->handle(e);
  }

  Services services_;
  SdlInput* input_ = nullptr;
};

TEST_F(DesktopTest, MakesDisplayInputAndClock) {
  ASSERT_NE(services_.display, nullptr);
  ASSERT_NE(services_.clock, nullptr);
  EXPECT_EQ(services_.audio, nullptr);
  EXPECT_TRUE(services_.display->open(640, 480));
  services_.display->flip();
  std::vector<uint8_t> rgba;
  ASSERT_TRUE(services_.display->readPixels(rgba));
  EXPECT_EQ(rgba.size(), 640u * 480u * 4u);
  EXPECT_FALSE(services_.display->open(800, 600));

  const int before = services_.clock->milliseconds();
  services_.clock->sleepMs(15);
  EXPECT_GE(services_.clock->milliseconds() - before, 15);
}

// The frame end's sleep: one sleep that lasts until the reading is past the
// target, and at least 1 ms even when the target has already gone by.
TEST_F(DesktopTest, SleepUntilPastEndsWithTheReadingPastTheTarget) {
  Clock& clock = *services_.clock;
  for (int ahead : {3, 0, 1, -5}) {
    SCOPED_TRACE(ahead);
    const int before = clock.milliseconds();
    const int target = before + ahead;
    clock.sleepUntilPast(target);
    const int after = clock.milliseconds();
    EXPECT_GT(after, target);
    EXPECT_GE(after, before + 1);
  }
}

// A replay in a window sleeps as long as its recorded clock stood still (a
// suspended machine): a stop signal cuts that sleep short, so the program
// notices it within its frame, not after the gap.
TEST_F(DesktopTest, AStopSignalCutsALongSleepShort) {
  installStopSignals();
  Clock& clock = *services_.clock;
  const int target = clock.milliseconds() + 20000;
  const pthread_t sleeper = pthread_self();
  std::thread signaller([sleeper] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    pthread_kill(sleeper, SIGTERM);
  });
  clock.sleepUntilPast(target);
  const int woke = clock.milliseconds();
  signaller.join();
  EXPECT_TRUE(stopSignalled());
  clearStopSignal();
  EXPECT_LT(woke, target) << "the sleep went on to its end after the signal";
}

TEST_F(DesktopTest, ButtonsCountPressesUntilRead) {
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_LEFT, false);
  button(SDL_BUTTON_LEFT, true);
  button(SDL_BUTTON_RIGHT, true);
  button(SDL_BUTTON_X1, true);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 1);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  EXPECT_EQ(input_->mouseDown(kMouseMiddle), 0);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 2);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseHit(kMouseRight), 1);
  EXPECT_EQ(input_->mouseHit(4), 0);
  EXPECT_EQ(input_->mouseDown(0), 0);

  button(SDL_BUTTON_MIDDLE, true);
  input_->flushMouse();
  EXPECT_EQ(input_->mouseHit(kMouseMiddle), 0);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseDown(kMouseMiddle), 0);
}

TEST_F(DesktopTest, KeysCountPressesNotRepeats) {
  key(SDLK_ESCAPE);
  key(SDLK_ESCAPE, true);
  key(SDLK_PAUSE);
  key(SDLK_g);
  key(SDLK_g);
  key(SDLK_h);
  EXPECT_EQ(input_->keyHit(kKeyEscape), 1);
  EXPECT_EQ(input_->keyHit(kKeyEscape), 0);
  EXPECT_EQ(input_->keyHit(kKeyPause), 1);
  EXPECT_EQ(input_->keyHit(kKeyG), 2);
  EXPECT_EQ(input_->keyHit('H'), 0);
}

// Arrows and A/D move the game's pointer at 600 pixels a second after a short
// start (a third of the speed, full speed within 0.15 s); the mouse takes
// over the moment it moves, and a new key press hands it back.
TEST_F(DesktopTest, KeysMoveThePointerAndTheMouseTakesOver) {
  input_->moveMouse(100, 240);
  key(SDLK_RIGHT);
  steerFor(0.5);
  // 600 px/s for 0.5 s less the start: 300 - 600 * 0.15 / 3.
  EXPECT_NEAR(input_->mouseX(), 370, 3);
  EXPECT_EQ(input_->mouseY(), 240);
  keyUp(SDLK_RIGHT);
  steerFor(0.3);
  EXPECT_NEAR(input_->mouseX(), 370, 3);

  // Across the field (from one paddle limit to the other) in about a second.
  input_->moveMouse(588, 240);
  key(SDLK_a);
  steerFor(0.9);
  EXPECT_LT(input_->mouseX(), 120);
  EXPECT_GT(input_->mouseX(), 52);
  steerFor(1.0);
  EXPECT_EQ(input_->mouseX(), 0);

  // The mouse moves: A is still held but the pointer stays where the mouse put it.
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
  motion(w / 2, h / 2);
  steerFor(0.5);
  EXPECT_EQ(input_->mouseX(), 320);
  keyUp(SDLK_a);
  key(SDLK_d);
  steerFor(0.1);
  EXPECT_GT(input_->mouseX(), 320);
  keyUp(SDLK_d);

  // A paused game (the pointer let go) is not moved by the keys either.
  const int before = input_->mouseX();
  input_->setPointerConfined(false);
  key(SDLK_LEFT);
  steerFor(0.2);
  EXPECT_EQ(input_->mouseX(), before);
}

// Space is the left button (serve, magnet), Shift held the right (steering);
// they stay the game's keys too. While a name is typed the letters and the
// space belong to the name: they neither move the paddle nor press a button.
TEST_F(DesktopTest, SpaceAndShiftAreTheButtonsExceptWhileANameIsTyped) {
  key(SDLK_SPACE);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 1);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 1);
  EXPECT_EQ(input_->keysHit(), 1);
  keyUp(SDLK_SPACE);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  key(SDLK_LSHIFT);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  EXPECT_EQ(input_->mouseHit(kMouseRight), 1);
  keyUp(SDLK_LSHIFT);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  // The game's own keys are untouched.
  key(SDLK_g);
  key(SDLK_s);
  EXPECT_EQ(input_->keyHit(kKeyG), 1);
  EXPECT_EQ(input_->keyHit(kKeyS), 1);

  input_->moveMouse(300, 240);
  input_->setTextInput(true);
  key(SDLK_a);
  key(SDLK_SPACE);
  key(SDLK_RSHIFT);
  steerFor(0.3);
  EXPECT_EQ(input_->mouseX(), 300);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  input_->setTextInput(false);
}

// A game controller, as SDL's virtual joystick: plugged in while the game
// runs, A serves, B and the right trigger steer, the stick and d-pad move the
// pointer, Start pauses and Back is Escape; unplugged, it lets go of all.
TEST_F(DesktopTest, AGameControllerPlugsInAndPlaysLikeMouseAndKeys) {
  // The offscreen window never has the focus, which SDL otherwise wants for controller events.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
  ASSERT_GE(index, 0) << SDL_GetError();
  ASSERT_TRUE(SDL_IsGameController(index));
  SDL_Joystick* pad = SDL_JoystickOpen(index);
  ASSERT_NE(pad, nullptr);
  // The events only, so that the clock's time between pumps moves nothing here.
  auto events = [&] {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) input_->handle(e);
  };
  events();
  EXPECT_EQ(input_->controllerCount(), 1);
  input_->moveMouse(320, 240);
  auto press = [&](SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad, button, down ? 1 : 0);
    events();
  };
  auto axis = [&](SDL_GameControllerAxis which, int value) {
    SDL_JoystickSetVirtualAxis(pad, which, Sint16(value));
    events();
  };

  press(SDL_CONTROLLER_BUTTON_A, true);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 1);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 1);
  press(SDL_CONTROLLER_BUTTON_A, false);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  press(SDL_CONTROLLER_BUTTON_B, true);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  press(SDL_CONTROLLER_BUTTON_B, false);
  // A virtual trigger's raw axis runs from -32768 (let go) to 32767 (pulled).
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);
  press(SDL_CONTROLLER_BUTTON_START, true);
  press(SDL_CONTROLLER_BUTTON_BACK, true);
  EXPECT_EQ(input_->keyHit(kKeyPause), 1);
  EXPECT_EQ(input_->keyHit(kKeyEscape), 1);

  // The stick at rest near its centre moves nothing; pushed, it moves the
  // pointer in proportion; the d-pad at full speed.
  axis(SDL_CONTROLLER_AXIS_LEFTX, 6000);
  steerFor(0.3);
  EXPECT_EQ(input_->mouseX(), 320);
  axis(SDL_CONTROLLER_AXIS_LEFTX, -32767);
  steerFor(0.25);
  EXPECT_NEAR(input_->mouseX(), 320 - 120, 3);
  axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
  const int left = input_->mouseX();
  press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
  steerFor(0.25);
  EXPECT_NEAR(input_->mouseX(), left + 120, 3);

  // Unplugged while the d-pad and A are held: nothing stays pressed.
  press(SDL_CONTROLLER_BUTTON_A, true);
  SDL_JoystickClose(pad);
  ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0);
  events();
  EXPECT_EQ(input_->controllerCount(), 0);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);
  const int stopped = input_->mouseX();
  steerFor(0.2);
  EXPECT_EQ(input_->mouseX(), stopped);
  SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

TEST_F(DesktopTest, PointerFollowsEventsThroughTheLetterbox) {
  int w = 0, h = 0;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  SDL_GetWindowSize(window, &w, &h);
  motion(w / 2, h / 2);
  EXPECT_EQ(input_->mouseX(), 320);
  EXPECT_EQ(input_->mouseY(), 240);
  motion(-20, -20);
  EXPECT_EQ(input_->mouseX(), 0);
  EXPECT_EQ(input_->mouseY(), 0);
  button(SDL_BUTTON_LEFT, true, w + 50, h + 50);
  EXPECT_EQ(input_->mouseX(), 639);
  EXPECT_EQ(input_->mouseY(), 479);
}

// The paddle speed scales how far the keys take the pointer in a time.
TEST_F(DesktopTest, PaddleSpeedScalesTheKeysMovement) {
  struct Row {
    int speed;
    int expected;  // after 0.3 s of Right from 100
  } rows[] = {{100, 0}, {50, 0}, {200, 0}};
  input_->moveMouse(100, 240);
  key(SDLK_RIGHT);
  steerFor(0.3);
  keyUp(SDLK_RIGHT);
  steerFor(0.01);
  rows[0].expected = input_->mouseX();
  ASSERT_GT(rows[0].expected, 150);
  const int travelled = rows[0].expected - 100;
  rows[1].expected = 100 + travelled / 2;
  rows[2].expected = 100 + travelled * 2;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.speed);
    input_->setInputOptions({100, false, row.speed, {}});
    input_->moveMouse(100, 240);
    key(SDLK_RIGHT);
    steerFor(0.3);
    keyUp(SDLK_RIGHT);
    steerFor(0.01);
    EXPECT_NEAR(input_->mouseX(), row.expected, 1);
  }
}

// Relative mode follows the mouse's motion, not its place; absolute mode at
// another sensitivity scales moves from where the pointer is; back at 100 %
// absolute the pointer is the system pointer's place again.
TEST_F(DesktopTest, MouseOptionsChangeHowMotionMovesThePointer) {
  int w = 0, h = 0;
  SDL_GetWindowSize(SDL_GL_GetCurrentWindow(), &w, &h);
  input_->moveMouse(320, 240);
  input_->setInputOptions({200, true, 100, {}});
  // The place in the event is ignored; the motion counts, through the letterbox.
  motion(0, 0, w / 64, 0);
  EXPECT_NEAR(input_->mouseX(), 340, 1);
  EXPECT_EQ(input_->mouseY(), 240);
  // A button in relative mode does not move the pointer.
  const int before = input_->mouseX();
  button(SDL_BUTTON_LEFT, true, 0, 0);
  EXPECT_EQ(input_->mouseX(), before);

  input_->setInputOptions({50, false, 100, {}});
  input_->moveMouse(320, 240);
  motion(w / 2, h / 2);  // the system pointer seen where the game put it: no move
  EXPECT_EQ(input_->mouseX(), 320);
  motion(w / 2 + w / 8, h / 2);  // an eighth of the window right: 80 screen pixels, halved
  EXPECT_NEAR(input_->mouseX(), 360, 1);

  input_->setInputOptions({100, false, 100, {}});
  motion(w / 4, h / 2);
  EXPECT_EQ(input_->mouseX(), 160);
}

TEST_F(DesktopTest, FocusLossAndMinimisingAreCountedOnce) {
  for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_MINIMIZED,
                     SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_RESTORED}) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    input_->handle(e);
  }
  EXPECT_EQ(input_->focusLost(), 2);
  EXPECT_EQ(input_->focusLost(), 0);
}

TEST_F(DesktopTest, AReleasedPointerNoLongerMovesTheGamesPointer) {
  input_->moveMouse(100, 240);
  input_->setPointerConfined(false);
  motion(5, 5);
  EXPECT_EQ(input_->mouseX(), 100);
  input_->setPointerConfined(true);
  motion(0, 0);
  EXPECT_EQ(input_->mouseX(), 0);
}

// The offscreen driver cannot move the system pointer; the game still reads
// back where it put it, clamped to the screen.
TEST_F(DesktopTest, MoveMouseKeepsTheLogicalPosition) {
  input_->moveMouse(67, 240);
  EXPECT_EQ(input_->mouseX(), 67);
  EXPECT_EQ(input_->mouseY(), 240);
  input_->moveMouse(700, -3);
  EXPECT_EQ(input_->mouseX(), 639);
  EXPECT_EQ(input_->mouseY(), 0);
}

TEST_F(DesktopTest, QuitEventIsRemembered) {
  EXPECT_FALSE(input_->quitRequested());
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  input_->pump();
  EXPECT_TRUE(input_->quitRequested());
  input_->pump();
  EXPECT_TRUE(input_->quitRequested());
}

// Restores an environment variable when the test ends.
class EnvGuard {
 public:
  explicit EnvGuard(const char* name) : name_(name) {
    if (const char* v = std::getenv(name)) old_ = v;
  }
  ~EnvGuard() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Without a window system the desktop services fail with a reason instead of
// playing on an invisible surface; a driver without GL fails the same way.
TEST(DesktopFailureTest, NoDisplayFailsCleanly) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already running";
  EnvGuard driver("SDL_VIDEODRIVER"), x11("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  for (const char* choice : {"", "dummy"}) {
    SCOPED_TRACE(choice);
    if (*choice != 0) {
      setenv("SDL_VIDEODRIVER", choice, 1);
    } else {
      unsetenv("SDL_VIDEODRIVER");
    }
    Services out;
    std::string error;
    EXPECT_FALSE(makeDesktopServices(true, out, error));
    EXPECT_EQ(error.rfind("no ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
    EXPECT_EQ(out.display, nullptr);
    EXPECT_EQ(out.input, nullptr);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  }
}

TEST(OffscreenDisplayTest, WorksWhateverDriverTheUserAskedFor) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL video already running";
  EnvGuard driver("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string error;
  auto display = makeOffscreenDisplay(error);
  ASSERT_NE(display, nullptr) << error;
  EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "offscreen");
  EXPECT_TRUE(display->open(640, 480));
}

}  // namespace
}  // namespace bf
