// The test controller through the real desktop input: BRICKFALL_TEST_PAD makes
// the factory plug in SDL's virtual joystick, the game's input opens it like
// any controller, and the script's commands arrive as SDL's controller events.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/desktop.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/virtual_pad.h"

namespace bf {
namespace {

namespace fs = std::filesystem;

int virtualJoysticks() {
  int n = 0;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) n += SDL_JoystickIsVirtual(i) ? 1 : 0;
  return n;
}

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // The offscreen window never has the focus, which SDL otherwise wants for controller events.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    folder_ = fs::temp_directory_path() / ("brickfall-virtual-pad-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = (folder_ / "pad").string();
    std::ofstream(path_).close();
  }
  void TearDown() override {
    services_ = {};
    unsetenv(VirtualPad::kVariable);
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
    fs::remove_all(folder_);
  }
  // The desktop services as the game makes them, with the variable as given.
  void start(const char* variable) {
    if (variable != nullptr)
      setenv(VirtualPad::kVariable, variable, 1);
    else
      unsetenv(VirtualPad::kVariable);
    std::string error;
    ASSERT_TRUE(makeDesktopServices(false, services_, error)) << error;
    input_ = dynamic_cast<SdlInput*>(services_.input.get());
    ASSERT_NE(input_, nullptr);
  }
  void send(const std::string& line) { std::ofstream(path_, std::ios::app) << line << "\n"; }
  fs::path folder_;
  std::string path_;
  Services services_;
  SdlInput* input_ = nullptr;
};

TEST_F(VirtualPadTest, WithoutTheVariableNoControllerIsPluggedIn) {
  send("press a");
  start(nullptr);
  input_->pump();
  input_->pump();
  EXPECT_EQ(virtualJoysticks(), 0);
  EXPECT_EQ(input_->controllerCount(), 0);
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 0);
}

TEST_F(VirtualPadTest, ScriptCommandsReachTheGameAsAControllersEvents) {
  start(path_.c_str());
  EXPECT_EQ(virtualJoysticks(), 1);
  input_->pump();
  ASSERT_EQ(input_->controllerCount(), 1);  // opened by the input, as a controller plugged in
  input_->moveMouse(320, 240);

  // A press: down in one pump, up in the next.
  send("press a");
  input_->pump();
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 1);
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 1);
  input_->pump();
  EXPECT_EQ(input_->mouseDown(kMouseLeft), 0);

  // Held, then let go; the trigger's raw axis pulled and let go.
  send("down b");
  input_->pump();
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  send("up b");
  send("axis righttrigger 32767");
  input_->pump();
  EXPECT_EQ(input_->mouseDown(kMouseRight), 1);
  send("axis righttrigger -32768");
  input_->pump();
  EXPECT_EQ(input_->mouseDown(kMouseRight), 0);

  send("press start");
  send("press back");
  input_->pump();
  input_->pump();
  EXPECT_EQ(input_->keyHit(kKeyPause), 1);
  EXPECT_EQ(input_->keyHit(kKeyEscape), 1);

  // The stick pushed left moves the pointer left; the d-pad right moves it right.
  send("axis leftx -32767");
  input_->pump();
  input_->steer(0.25);
  const int left = input_->mouseX();
  EXPECT_LT(left, 320 - 60);
  send("axis leftx 0");
  send("down dpright");
  input_->pump();
  input_->pump();
  input_->steer(0.25);
  EXPECT_GT(input_->mouseX(), left + 60);

  // A bad line is said on stderr, quoted, and the next line still works.
  testing::internal::CaptureStderr();
  send("up dpright");
  send("wiggle a");
  send("press a");
  input_->pump();
  input_->pump();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("'wiggle a'"), std::string::npos) << said;
  EXPECT_EQ(input_->mouseHit(kMouseLeft), 1);
}

TEST_F(VirtualPadTest, AScriptThatIsNoRegularFilePlugsInNothing) {
  const std::string fifo = (folder_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, (folder_ / "missing").string(), folder_.string()}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStderr();
    start(path.c_str());
    input_->pump();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("test controller: cannot read"), std::string::npos) << said;
    EXPECT_EQ(virtualJoysticks(), 0);
    EXPECT_EQ(input_->controllerCount(), 0);
    services_ = {};
  }
}

}  // namespace
}  // namespace bf
