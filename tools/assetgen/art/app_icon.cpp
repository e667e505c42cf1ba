// The desktop icon: a corner of the game in 128x128, doubled to 256x256 with
// hard pixels like the 640x480 screen shown large, and averaged down for the
// smaller sizes desktops ask for.
#include <algorithm>
#include <cstdint>
#include <string>

#include "art/art.h"
#include "art/pictures.h"
#include "art/png_io.h"

namespace assetgen {

namespace {

// The sizes of the hicolor icon theme, from menus and panels to launchers.
constexpr int kIconSizes[] = {16, 24, 32, 48, 64, 128, 256};

// Area-weighted average of `p` down to size x size: each output pixel takes
// every source pixel it covers, in part at its edges (alpha-weighted colour).
Picture shrink(const Picture& p, int size) {
  Picture out;
  out.width = out.height = size;
  out.rgba.resize(size_t(size) * size_t(size) * 4);
  const double step = double(p.width) / size;
  for (int oy = 0; oy < size; ++oy) {
    for (int ox = 0; ox < size; ++ox) {
      const double x0 = ox * step, x1 = x0 + step, y0 = oy * step, y1 = y0 + step;
      double sum[4] = {0, 0, 0, 0}, area = 0;
      for (int y = int(y0); y < p.height && y < y1; ++y) {
        const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
        for (int x = int(x0); x < p.width && x < x1; ++x) {
          const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
          const uint8_t* s = &p.rgba[(size_t(y) * size_t(p.width) + size_t(x)) * 4];
          const double a = s[3] / 255.0;
          for (int c = 0; c < 3; ++c) sum[c] += w * a * s[c];
          sum[3] += w * s[3];
          area += w;
        }
      }
      uint8_t* d = &out.rgba[(size_t(oy) * size_t(size) + size_t(ox)) * 4];
      const double alpha = sum[3] / area;
      for (int c = 0; c < 3; ++c)
        d[c] = alpha > 0 ? uint8_t(std::clamp(sum[c] / area / (alpha / 255.0) + 0.5, 0.0, 255.0)) : 0;
      d[3] = uint8_t(std::clamp(alpha + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

}  // namespace

Picture drawAppIcon() {
  Picture icon = solidPicture(128, 128, hex(0x0e1022));
  // Three rows of four bricks, the middle row the explosive one.
  const int looks[3][4] = {{1, 2, 3, 4}, {5, 0, 0, 6}, {7, 8, 9, 1}};
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      const int look = looks[row][col];
      const Picture brick = look == 0 ? drawAnimBrick() : drawBrick(look);
      blit(icon, brick, col * 32, 14 + row * 16);
    }
  const Picture ball = drawBall();
  blit(icon, ball, 70, 82);
  const Picture paddle = drawPaddle();
  blit(icon, paddle, 12, 106);
  return icon;
}

bool writeAppIcons(const std::string& dir) {
  const Picture icon = drawAppIcon();
  for (const int size : kIconSizes) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const Picture picture = size == 256   ? enlarge(icon, 2)
                            : size == 128 ? icon
                                          : shrink(icon, size);
    if (!savePng(dir + "/" + name + "/apps/brickfall.png", picture)) return false;
  }
  return true;
}

}  // namespace assetgen
