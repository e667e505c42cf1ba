// The real platform services: an SDL2 window with the OpenGL 3.3 renderer,
// SDL input and the SDL clock; and the same renderer on an invisible surface.
// Plain C++: the SDL and GL details stay inside src/platform/.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"

namespace bf {

// Fills out.display, out.input and out.clock (out.audio is left as it was).
// The window is made now but stays hidden until Display::open(640, 480): desktop
// full screen (the desktop's mode, screen letterboxed), or with `windowed` a
// resizable window at the largest whole-number scale that fits. False with a
// one-line reason ("no display: ...") when no window system or GL 3.3 is available.
bool makeDesktopServices(bool windowed, Services& out, std::string& error);

// A display that renders with the same GL renderer into a 640x480 screen on
// SDL's offscreen driver (Mesa, EGL) and never shows a window; for screenshots
// and pixel tests. Null with a one-line reason on failure.
std::shared_ptr<Display> makeOffscreenDisplay(std::string& error);

}  // namespace bf
