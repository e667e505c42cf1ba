// Full screen through an X11 window manager without SDL's wait: SDL's own
// switch then polls for up to 100 ms until the window has moved twice and
// changed size, which a window made at the desktop's size never does.
#pragma once

struct SDL_Window;

namespace bf {

// Asks the window manager for the full-screen state (on) or to leave it: as
// the _NET_WM_STATE property while the window is not mapped yet (the manager
// maps it full screen), as a message to the root window once it is. False,
// with nothing done, when the window is not an X11 window.
bool askX11FullScreen(SDL_Window* window, bool on, bool mapped);

}  // namespace bf
