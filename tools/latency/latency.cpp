// Measures the time from a pointer move to the screen changing: warps the X
// pointer between two points on a line, then reads a strip of the screen as
// fast as it can until any pixel differs from before the move. Run it on the
// game's display (DISPLAY) while the game shows its paddle.
//   latency X Y WIDTH HEIGHT FROM_X TO_X POINTER_Y [MOVES [BOX]]
// X Y WIDTH HEIGHT: the strip to watch (root window pixels); the pointer goes
// to FROM_X and TO_X in turn at POINTER_Y. With BOX, only BOX pixels of the
// strip's width centred on where the pointer goes are watched: in play the
// balls and debris change the rest of the strip all the time, and the paddle
// arriving under the pointer is the change that counts. Prints each latency
// in ms, then the median, the 90th percentile and the largest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char> grab(Display* display, Window root, int x, int y, int w, int h) {
  XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<char> pixels(image->data, image->data + size_t(image->bytes_per_line) * size_t(h));
  XDestroyImage(image);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8) {
    std::fprintf(stderr, "usage: latency X Y WIDTH HEIGHT FROM_X TO_X POINTER_Y [MOVES [BOX]]\n");
    return 2;
  }
  int v[7];
  for (int i = 0; i < 7; ++i) v[i] = std::atoi(argv[i + 1]);
  const int moves = argc > 8 ? std::clamp(std::atoi(argv[8]), 1, 1000) : 30;
  const int box = argc > 9 ? std::clamp(std::atoi(argv[9]), 0, v[2]) : 0;
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "latency: no X display\n");
    return 1;
  }
  const Window root = DefaultRootWindow(display);
  std::vector<double> ms;
  for (int i = 0; i < moves; ++i) {
    const int target = i % 2 ? v[4] : v[5];
    int x = v[0], w = v[2];
    if (box > 0) {
      x = std::clamp(target - box / 2, v[0], v[0] + v[2] - box);
      w = box;
    }
    // Let the game come to rest first, so each move starts from a still screen.
    // In play nothing rests: the paddle only has to have left the watched box,
    // and shorter pauses fit the moves into a game before its balls run out.
    std::this_thread::sleep_for(std::chrono::milliseconds(box > 0 ? 100 + 17 * (i % 7) : 300 + 37 * (i % 7)));
    const std::vector<char> before = grab(display, root, x, v[1], w, v[3]);
    const Clock::time_point start = Clock::now();
    XWarpPointer(display, None, root, 0, 0, 0, 0, target, v[6]);
    XFlush(display);
    double elapsed = -1.0;
    while (Clock::now() - start < std::chrono::seconds(1)) {
      if (grab(display, root, x, v[1], w, v[3]) != before) {
        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        break;
      }
    }
    if (elapsed < 0) {
      std::printf("move %d: no change within 1 s\n", i + 1);
      continue;
    }
    ms.push_back(elapsed);
    std::printf("move %d: %.1f ms\n", i + 1, elapsed);
  }
  XCloseDisplay(display);
  if (ms.empty()) return 1;
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size() - 1) + 0.5))]; };
  std::printf("latency over %zu moves: median %.1f ms, p90 %.1f ms, max %.1f ms\n", ms.size(), at(0.5),
              at(0.9), ms.back());
  return 0;
}
