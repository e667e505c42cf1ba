/*
 * Assembles the SDL and OpenGL services behind the platform interfaces, either as a full desktop
 * set or as a display alone. The window comes first because the display and the input are built on
 * it and share its ownership. The caller's services are filled in only after both steps that can
 * fail have succeeded, so a failed start leaves them unchanged.
 */
#include "platform/desktop.h"

#include "platform/sdl/gl_display.h"
#include "platform/sdl/sdl_clock.h"
#include "platform/sdl/sdl_input.h"
#include "platform/sdl/virtual_pad.h"
#include "platform/sdl/window.h"
#include "platform/timings.h"

namespace bf {

namespace {

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;

std::shared_ptr<GlDisplay> makeDisplay(const std::shared_ptr<SdlWindow>& window,
                                       std::string& error) {
  timingPhase("renderer (shaders, font)");
  std::string reason;
  auto display = std::make_shared<GlDisplay>(window, reason);
  // The constructor cannot return failure, so readiness is tested here. Returning null drops the
  // half-built display along with its hold on the window.
  if (display->ready()) return display;
  error = "no OpenGL renderer: " + reason;
  return nullptr;
}

}  // namespace

bool makeDesktopServices(bool windowed, Services& out, std::string& error) {
  const WindowMode mode = windowed ? WindowMode::Windowed : WindowMode::FullScreen;
  auto window = SdlWindow::create(mode, kScreenWidth, kScreenHeight, error);
  if (window == nullptr) return false;
  auto display = makeDisplay(window, error);
  if (display == nullptr) return false;
  out.display = display;
  auto input = std::make_shared<SdlInput>(window);
  // After the input has started the controller subsystem, so the game sees
  // the test controller plugged in like any other.
  attachTestPadIfAsked(*input);
  out.input = input;
  out.clock = std::make_shared<SdlClock>();
  return true;
}

std::shared_ptr<Display> makeOffscreenDisplay(std::string& error) {
  auto window = SdlWindow::create(WindowMode::Offscreen, kScreenWidth, kScreenHeight, error);
  if (window == nullptr) return nullptr;
  // The display keeps the window alive after this local pointer goes.
  return makeDisplay(window, error);
}

}  // namespace bf
