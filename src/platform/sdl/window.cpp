#include "platform/sdl/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/sdl/display_loss.h"
#include "platform/sdl/x11_full_screen.h"
#include "platform/timings.h"

namespace bf {

namespace {

bool set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && value[0] != '\0';
}

bool named(const char* driver, const char* name) {
  return driver != nullptr && std::strcmp(driver, name) == 0;
}

// Mesa's software rasteriser (llvmpipe, the OpenGL of machines without a
// graphics card) shares each scene out to worker threads, one a core. Most
// shown frames here change a few small rectangles, so waking the workers and
// waiting on them costs more than the drawing they take over: rasterised on
// the game's own thread, a game in play takes about a sixth less processor
// time at the same frame rate. Read when the driver loads, so set before the
// window is made; a value the user set is kept, and other drivers ignore it.
void rasteriseOnOwnThread() { setenv("LP_NUM_THREADS", "0", 0); }

// Starts the video subsystem. The offscreen surface insists on SDL's offscreen
// driver; a desktop display refuses the invisible drivers unless the user asked
// for one, so a machine without a window system fails instead of playing unseen.
bool startVideo(bool offscreen, std::string& error) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    const char* running = SDL_GetCurrentVideoDriver();
    if (offscreen && !named(running, "offscreen")) {
      error = std::string("no offscreen display: SDL video already runs on ") +
              (running ? running : "no driver");
      return false;
    }
  } else if (offscreen) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  } else if (!set("SDL_VIDEODRIVER") && !set("DISPLAY") && !set("WAYLAND_DISPLAY")) {
    // Nothing to connect to: say so in one line instead of letting every
    // window-system library SDL probes print its own complaint.
    error = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    return false;
  }
  if (!offscreen) {
    watchForLostDisplay();
    rasteriseOnOwnThread();
  }
  const int started = SDL_InitSubSystem(SDL_INIT_VIDEO);
  if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  if (started != 0) {
    error = std::string(offscreen ? "no offscreen display: " : "no display: ") + SDL_GetError();
    return false;
  }
  const char* running = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!offscreen && (named(running, "offscreen") || named(running, "dummy")) &&
      !(asked != nullptr && std::strstr(asked, running) != nullptr)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display: no window system found (SDL chose its invisible driver)";
    return false;
  }
  // Again, in case starting the driver put its own handler in place.
  if (!offscreen && named(running, "x11")) watchForLostDisplay();
  return true;
}

}  // namespace

void* sdlGlProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

std::shared_ptr<SdlWindow> SdlWindow::create(WindowMode mode, int screenWidth, int screenHeight,
                                             std::string& error) {
  const bool offscreen = mode == WindowMode::Offscreen;
  timingPhase("SDL video, window");
  if (!startVideo(offscreen, error)) return nullptr;
  std::shared_ptr<SdlWindow> self(new SdlWindow());
  self->videoStarted_ = true;
  self->mode_ = mode;
  self->screenWidth_ = screenWidth;
  self->screenHeight_ = screenHeight;

  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  int width = screenWidth, height = screenHeight;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  self->askWindowManager_ = !offscreen && named(SDL_GetCurrentVideoDriver(), "x11");
  if (mode == WindowMode::FullScreen) {
    // The desktop's own mode, never a mode switch. On X11 the window is made
    // at the desktop's size and mapped with the full-screen state already set.
    flags |= SDL_WINDOW_BORDERLESS;
    if (!self->askWindowManager_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_DisplayMode desktop;
    if (SDL_GetDesktopDisplayMode(0, &desktop) == 0) {
      width = desktop.w;
      height = desktop.h;
    }
    x = y = self->askWindowManager_ ? 0 : SDL_WINDOWPOS_UNDEFINED;
  } else if (mode == WindowMode::Windowed) {
    flags |= SDL_WINDOW_RESIZABLE;
    SDL_Rect usable;
    int scale = 1;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      scale = wholeScaleThatFits(usable.w, usable.h, screenWidth, screenHeight);
    }
    width = screenWidth * scale;
    height = screenHeight * scale;
  }
  self->window_ = SDL_CreateWindow("Brickfall", x, y, width, height, flags);
  if (self->window_ == nullptr) {
    error = std::string("no display: cannot create a window: ") + SDL_GetError();
    return nullptr;
  }
  if (self->askWindowManager_ && mode == WindowMode::FullScreen &&
      !askX11FullScreen(self->window_, true, false)) {
    self->askWindowManager_ = false;
    SDL_SetWindowFullscreen(self->window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  }
  timingPhase("GL context");
  self->context_ = SDL_GL_CreateContext(self->window_);
  if (self->context_ == nullptr) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(self->window_, self->context_);
  // Frames are shown at once, never waiting for the vertical blank.
  SDL_GL_SetSwapInterval(0);
  return self;
}

SdlWindow::~SdlWindow() {
  if (context_ != nullptr) SDL_GL_DeleteContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::makeCurrent() {
  if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void SdlWindow::show() {
  if (mode_ == WindowMode::Offscreen || std::exchange(shown_, true)) return;
  if (mode_ == WindowMode::Windowed && askWindowManager_) {
    // Asked before the window is mapped, so that it appears at its size. An
    // X server without such a window manager puts no frame around it.
    if (!x11ManagerTellsFrames(window_)) frameKnown_ = true;
    else frameKnown_ = askX11Frame(window_, 250, frame_);
    if (frameKnown_) placeWindowed();
  }
  SDL_ShowWindow(window_);
  if (mode_ != WindowMode::Windowed || frameKnown_) return;
  // A window manager that did not say beforehand: the frame shows once mapped.
  learnFrame(250);
  if (frameKnown_) placeWindowed();
}

void SdlWindow::learnFrame(int waitMs) {
  const Uint64 until = SDL_GetTicks64() + Uint64(std::max(0, waitMs));
  for (;;) {
    WindowFrame frame;
    bool found = false;
    if (askWindowManager_) {
      found = askX11Frame(window_, 0, frame);
    } else {
      SDL_PumpEvents();
      found = SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom, &frame.right) == 0;
    }
    if (found && frame.top + frame.left + frame.bottom + frame.right > 0) {
      frame_ = frame;
      frameKnown_ = true;
      return;
    }
    if (SDL_GetTicks64() >= until) return;
    SDL_Delay(5);
  }
}

void SdlWindow::placeWindowed() {
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &usable) != 0) {
    usable = {0, 0, screenWidth_, screenHeight_};
  }
  const FramedPlacement place =
      placeFramedWindow(usable.x, usable.y, usable.w, usable.h, frame_.top, frame_.left,
                        frame_.bottom, frame_.right, screenWidth_, screenHeight_);
  SDL_SetWindowSize(window_, place.width, place.height);
  // The window manager puts the frame's corner where the window is asked to
  // go (the north-west gravity X11 windows have), and the window inside it.
  SDL_SetWindowPosition(window_, place.frameX, place.frameY);
}

bool SdlWindow::setFullScreen(bool on) {
  if (mode_ == WindowMode::Offscreen) return false;
  if (on == (mode_ == WindowMode::FullScreen)) return true;
  if (askWindowManager_) {
    if (!askX11FullScreen(window_, on, true)) return false;
  } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return false;
  }
  if (on) {
    mode_ = WindowMode::FullScreen;
  } else {
    mode_ = WindowMode::Windowed;
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowResizable(window_, SDL_TRUE);
    // A game started full screen learns the frame as the manager puts it back.
    if (!frameKnown_ && askWindowManager_ && !x11ManagerTellsFrames(window_)) frameKnown_ = true;
    if (!frameKnown_) learnFrame(300);
    placeWindowed();
  }
  // The persistent screen is shown again in the new letterbox.
  repaint();
  return true;
}

Letterbox SdlWindow::letterbox() const {
  int width = 0, height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return fitLetterbox(width, height, screenWidth_, screenHeight_);
}

void SdlWindow::drawableSize(int& width, int& height) const {
  SDL_GL_GetDrawableSize(window_, &width, &height);
}

void SdlWindow::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace bf
