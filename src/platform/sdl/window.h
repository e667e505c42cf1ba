// One SDL window with its OpenGL 3.3 core context: desktop full screen,
// a window at a whole-number scale, or an invisible offscreen surface.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/sdl/letterbox.h"
#include "platform/sdl/x11_full_screen.h"

struct SDL_Window;

namespace bf {

enum class WindowMode { FullScreen, Windowed, Offscreen };

class SdlWindow {
 public:
  // Starts SDL video, creates the window hidden and its GL context (current,
  // vsync off). Null with a one-line reason when there is no usable display.
  static std::shared_ptr<SdlWindow> create(WindowMode mode, int screenWidth, int screenHeight,
                                           std::string& error);
  ~SdlWindow();
  SdlWindow(const SdlWindow&) = delete;
  SdlWindow& operator=(const SdlWindow&) = delete;

  WindowMode mode() const { return mode_; }
  SDL_Window* window() const { return window_; }
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  // Makes this window's context the current one (cheap when it already is).
  void makeCurrent();
  // Shows the window (never the offscreen one). A windowed one first takes the
  // largest whole scale whose window, with the frame the window manager adds,
  // fits the usable desktop, centred there. Only the first call does anything:
  // every game of a run opens the screen (the demo's, the one taken over from
  // it), and the window stays where it is, or where the person moved it.
  void show();
  // Where the screen sits in the window, in window coordinates (pointer space).
  Letterbox letterbox() const;
  // The window's framebuffer size in pixels.
  void drawableSize(int& width, int& height) const;
  // Switches between desktop full screen and a window at the largest whole
  // scale that fits, then shows the screen again. False for the offscreen
  // surface or when the window system refuses.
  bool setFullScreen(bool on);
  // Shows the window's back buffer.
  void swap();
  // What to run when the system asks for the window's picture again (exposed
  // or resized while the game shows no new frames, e.g. paused).
  void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }
  void repaint() {
    if (repaint_) repaint_();
  }

 private:
  SdlWindow() = default;
  // Sizes and centres the window for the usable desktop and frame_.
  void placeWindowed();
  // Learns the frame around the shown window: from the window manager (X11,
  // waiting up to waitMs for a frame that is not empty), else from SDL.
  void learnFrame(int waitMs);
  WindowMode mode_ = WindowMode::Offscreen;
  int screenWidth_ = 0, screenHeight_ = 0;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool videoStarted_ = false;
  bool shown_ = false;
  // On X11 full screen is asked of the window manager directly, both ways.
  bool askWindowManager_ = false;
  // The window manager's frame around the window, once known.
  WindowFrame frame_;
  bool frameKnown_ = false;
  std::function<void()> repaint_;
};

// The GL loader that SDL provides for the current context.
void* sdlGlProcAddress(const char* name);

}  // namespace bf
