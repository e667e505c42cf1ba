#include "platform/sdl/x11_full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace bf {

namespace {

struct X11Calls {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XChangeProperty) changeProperty = nullptr;
  decltype(&XDeleteProperty) deleteProperty = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XFlush) flush = nullptr;
  bool loaded = false;
};

// The libX11 SDL already loaded (the same soname gives the same instance).
const X11Calls& x11() {
  static const X11Calls calls = [] {
    X11Calls c;
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;
    c.internAtom = reinterpret_cast<decltype(c.internAtom)>(::dlsym(library, "XInternAtom"));
    c.changeProperty = reinterpret_cast<decltype(c.changeProperty)>(::dlsym(library, "XChangeProperty"));
    c.deleteProperty = reinterpret_cast<decltype(c.deleteProperty)>(::dlsym(library, "XDeleteProperty"));
    c.sendEvent = reinterpret_cast<decltype(c.sendEvent)>(::dlsym(library, "XSendEvent"));
    c.flush = reinterpret_cast<decltype(c.flush)>(::dlsym(library, "XFlush"));
    c.loaded = c.internAtom && c.changeProperty && c.deleteProperty && c.sendEvent && c.flush;
    return c;
  }();
  return calls;
}

}  // namespace

bool askX11FullScreen(SDL_Window* window, bool on, bool mapped) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const X11Calls& x = x11();
  if (!x.loaded) return false;
  Display* display = info.info.x11.display;
  const ::Window xwindow = info.info.x11.window;
  const Atom state = x.internAtom(display, "_NET_WM_STATE", False);
  const Atom fullScreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  if (!mapped) {
    if (on) {
      x.changeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    } else {
      x.deleteProperty(display, xwindow, state);
    }
  } else {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = xwindow;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = on ? 1 : 0;  // _NET_WM_STATE_ADD / _REMOVE
    event.xclient.data.l[1] = static_cast<long>(fullScreen);
    event.xclient.data.l[3] = 1;  // from a normal application
    x.sendEvent(display, DefaultRootWindow(display), False,
                SubstructureNotifyMask | SubstructureRedirectMask, &event);
  }
  x.flush(display);
  return true;
}

}  // namespace bf
