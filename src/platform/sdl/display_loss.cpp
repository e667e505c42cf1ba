#include "platform/sdl/display_loss.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace bf {

namespace {

using XIOErrorHandler = int (*)(void* display);
using XSetIOErrorHandlerFn = XIOErrorHandler (*)(XIOErrorHandler);

void writeAll(const char* text) {
  size_t left = std::strlen(text);
  while (left > 0) {
    const ssize_t written = ::write(STDERR_FILENO, text, left);
    if (written <= 0) return;
    text += written;
    left -= size_t(written);
  }
}

extern "C" int onXConnectionLost(void*) {
  leaveOnLostDisplay("the X server closed the connection");
}

}  // namespace

void leaveOnLostDisplay(const char* why) {
  // Only async-signal-safe calls: this can run inside Xlib with its locks held.
  writeAll("brickfall: lost the display (");
  writeAll(why);
  writeAll(")\n");
  ::_exit(1);
}

void watchForLostDisplay() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return;
  // SDL loads libX11 itself (RTLD_LOCAL); opening the same soname here gives
  // the same library instance, so the handler is the one SDL's calls reach.
  static void* x11 = ::dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
  if (x11 == nullptr) return;
  auto setHandler = reinterpret_cast<XSetIOErrorHandlerFn>(::dlsym(x11, "XSetIOErrorHandler"));
  if (setHandler != nullptr) setHandler(onXConnectionLost);
}

}  // namespace bf
