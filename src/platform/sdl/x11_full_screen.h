// Full screen through an X11 window manager without SDL's wait: SDL's own
// switch then polls for up to 100 ms until the window has moved twice and
// changed size, which a window made at the desktop's size never does. And the
// frame the manager will put around a window, asked before the window is shown.
#pragma once

struct SDL_Window;

namespace bf {

// Asks the window manager for the full-screen state (on) or to leave it: as
// the _NET_WM_STATE property while the window is not mapped yet (the manager
// maps it full screen), as a message to the root window once it is. False,
// with nothing done, when the window is not an X11 window.
bool askX11FullScreen(SDL_Window* window, bool on, bool mapped);

// The frame (title bar and borders) around a window, in pixels.
struct WindowFrame {
  int top = 0, left = 0, bottom = 0, right = 0;
};

// Asks the window manager for the frame it will give the window once mapped
// (_NET_REQUEST_FRAME_EXTENTS) and waits up to `waitMs` for its answer
// (_NET_FRAME_EXTENTS). False when the window is not an X11 window or no
// answer came; the frame is then left as it was.
bool askX11Frame(SDL_Window* window, int waitMs, WindowFrame& frame);

// True when the window is an X11 window and a window manager runs that says
// what frame it puts around windows (_NET_FRAME_EXTENTS in _NET_SUPPORTED).
// Without one there is no frame to wait for.
bool x11ManagerTellsFrames(SDL_Window* window);

}  // namespace bf
