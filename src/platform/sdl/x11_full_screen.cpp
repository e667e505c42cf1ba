/*
 * Asks the X11 window manager about one SDL window: the frame it will draw around it, and a switch
 * into or out of full screen. Each public function first takes the display and window id from SDL,
 * then the table of libX11 functions looked up at run time, and returns false if either cannot be
 * had. Requests travel as client messages to the root window, or as a property written on the
 * window itself. Answers are read back from window properties, so a reply has to be polled for.
 */
#include "platform/sdl/x11_full_screen.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace bf {

namespace {

// Pointers to the libX11 functions used here. decltype takes only each function's type, so these
// names need no libX11 at link time. Call through them only when loaded is true, which means that
// all eight were found.
struct X11Calls {
  decltype(&XInternAtom) internAtom = nullptr;
  decltype(&XChangeProperty) changeProperty = nullptr;
  decltype(&XDeleteProperty) deleteProperty = nullptr;
  decltype(&XSendEvent) sendEvent = nullptr;
  decltype(&XFlush) flush = nullptr;
  decltype(&XSync) sync = nullptr;
  decltype(&XGetWindowProperty) getWindowProperty = nullptr;
  decltype(&XFree) free = nullptr;
  bool loaded = false;
};

// The libX11 SDL already loaded (the same soname gives the same instance).
const X11Calls& x11() {
  // Looked up once, at the first call, and a failed lookup is kept as well, so later calls do not
  // try again. The library handle stays open because the pointers lead into it.
  static const X11Calls calls = [] {
    X11Calls c;
    void* library = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return c;
    c.internAtom = reinterpret_cast<decltype(c.internAtom)>(::dlsym(library, "XInternAtom"));
    c.changeProperty = reinterpret_cast<decltype(c.changeProperty)>(::dlsym(library, "XChangeProperty"));
    c.deleteProperty = reinterpret_cast<decltype(c.deleteProperty)>(::dlsym(library, "XDeleteProperty"));
    c.sendEvent = reinterpret_cast<decltype(c.sendEvent)>(::dlsym(library, "XSendEvent"));
    c.flush = reinterpret_cast<decltype(c.flush)>(::dlsym(library, "XFlush"));
    c.sync = reinterpret_cast<decltype(c.sync)>(::dlsym(library, "XSync"));
    c.getWindowProperty =
        reinterpret_cast<decltype(c.getWindowProperty)>(::dlsym(library, "XGetWindowProperty"));
    c.free = reinterpret_cast<decltype(c.free)>(::dlsym(library, "XFree"));
    c.loaded = c.internAtom && c.changeProperty && c.deleteProperty && c.sendEvent && c.flush &&
               c.sync && c.getWindowProperty && c.free;
    return c;
  }();
  return calls;
}

// The window's X11 display and id; false when it is no X11 window.
bool x11Window(SDL_Window* window, ::Display*& display, ::Window& xwindow) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills the structure, so it has to be set before the call
  // below.
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11) {
    return false;
  }
  display = info.info.x11.display;
  xwindow = info.info.x11.window;
  return true;
}

// Reads _NET_FRAME_EXTENTS (left, right, top, bottom); false while it is not set.
bool readFrameExtents(const X11Calls& x, ::Display* display, ::Window xwindow, Atom extents,
                      WindowFrame& frame) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Offset and length count 32-bit units, so this reads the first four values and leaves the
  // property in place.
  const int status = x.getWindowProperty(display, xwindow, extents, 0, 4, False, XA_CARDINAL, &type,
                                         &format, &count, &after, &data);
  bool found = false;
  if (status == Success && data != nullptr && type == XA_CARDINAL && format == 32 && count == 4) {
    // Format 32 properties come back as longs.
    const long* value = reinterpret_cast<const long*>(data);
    // One value outside 0 to 1000 rejects all four, and the caller's frame stays untouched. The
    // property's order differs from the struct's: 1, 1, 28, 1 gives left 1, right 1, top 28,
    // bottom 1.
    auto sane = [](long v) { return v >= 0 && v <= 1000; };
    if (sane(value[0]) && sane(value[1]) && sane(value[2]) && sane(value[3])) {
      frame.left = int(value[0]);
      frame.right = int(value[1]);
      frame.top = int(value[2]);
      frame.bottom = int(value[3]);
      found = true;
    }
  }
  // Xlib may hand back a buffer even when the type or count did not match, so it is freed on both
  // outcomes.
  if (data != nullptr) x.free(data);
  return found;
}

}  // namespace

bool x11ManagerTellsFrames(SDL_Window* window) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  const X11Calls& x = x11();
  if (!x.loaded) return false;
  // The manager lists what it supports on the root window (_NET_SUPPORTED).
  const Atom supported = x.internAtom(display, "_NET_SUPPORTED", False);
  const Atom wanted = x.internAtom(display, "_NET_FRAME_EXTENTS", False);
  bool found = false;
  long offset = 0;
  // Reads the list 256 atoms at a time, at most 64 times (16384 atoms). With 300 atoms the first
  // read leaves 176 bytes after it, and the second, from offset 256, gets the last 44 and ends the
  // loop.
  for (int chunk = 0; chunk < 64 && !found; ++chunk) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = x.getWindowProperty(display, DefaultRootWindow(display), supported, offset, 256,
                                           False, XA_ATOM, &type, &format, &count, &after, &data);
    if (status == Success && data != nullptr && type == XA_ATOM && format == 32) {
      const long* atoms = reinterpret_cast<const long*>(data);
      for (unsigned long i = 0; i < count; ++i) found = found || Atom(atoms[i]) == wanted;
    }
    if (data != nullptr) x.free(data);
    if (status != Success || after == 0) break;
    offset += 256;
  }
  return found;
}

bool askX11Frame(SDL_Window* window, int waitMs, WindowFrame& frame) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  const X11Calls& x = x11();
  if (!x.loaded) return false;
  const Atom extents = x.internAtom(display, "_NET_FRAME_EXTENTS", False);
  // A frame that is already set answers at once, with no request and no wait.
  if (readFrameExtents(x, display, xwindow, extents, frame)) return true;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = xwindow;
  event.xclient.message_type = x.internAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  event.xclient.format = 32;
  // The event mask, not the root window's own client, picks who receives this: the window manager
  // is the one that selects substructure redirection on the root.
  x.sendEvent(display, DefaultRootWindow(display), False,
              SubstructureNotifyMask | SubstructureRedirectMask, &event);
  // Xlib buffers requests; flushing here lets the manager start on its answer during the first
  // sleep.
  x.flush(display);
  // The manager answers by setting the property; a manager that does not
  // know the request never does, so the wait is short and bounded.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  // The deadline is tested after the read, so even a wait of 0 ms sleeps once and looks once. The
  // call can overrun waitMs by about one sleep and its round trips.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    x.sync(display, False);
    if (readFrameExtents(x, display, xwindow, extents, frame)) return true;
  } while (std::chrono::steady_clock::now() < until);
  return false;
}

bool askX11FullScreen(SDL_Window* window, bool on, bool mapped) {
  ::Display* display = nullptr;
  ::Window xwindow = 0;
  if (!x11Window(window, display, xwindow)) return false;
  const X11Calls& x = x11();
  if (!x.loaded) return false;
  const Atom state = x.internAtom(display, "_NET_WM_STATE", False);
  const Atom fullScreen = x.internAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  // Before mapping, the whole state list is written: replacing leaves full screen as the one
  // state, deleting leaves none. After mapping, the manager owns the list, so the change has to be
  // requested from it.
  if (!mapped) {
    if (on) {
      x.changeProperty(display, xwindow, state, XA_ATOM, 32, PropModeReplace,
                       reinterpret_cast<const unsigned char*>(&fullScreen), 1);
    } else {
      x.deleteProperty(display, xwindow, state);
    }
  } else {
    // Zeroed, so data.l[2] stays 0, which tells the manager that just one state changes.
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
  // True means that the request was sent, not that the manager has acted on it.
  x.flush(display);
  return true;
}

}  // namespace bf
