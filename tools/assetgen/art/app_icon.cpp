// The desktop icon: a corner of the game in 128x128, doubled to 256x256 with
// hard pixels like the 640x480 screen shown large.
#include "art/art.h"
#include "art/pictures.h"
#include "art/png_io.h"

namespace assetgen {

Picture drawAppIcon() {
  Picture icon = solidPicture(128, 128, Color{14, 16, 34, 255});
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
  return enlarge(icon, 2);
}

bool writeAppIcon(const std::string& file) { return savePng(file, drawAppIcon()); }

}  // namespace assetgen
