/*
 * Fits the game's fixed screen into a window of another size and converts points between the two.
 * The fitted box is the shared input of both conversions, so they must be given the box and screen
 * size that belong together. Separate helpers choose a whole-number scale and centre a framed
 * window on the desktop.
 */
#include "platform/sdl/letterbox.h"

#include <algorithm>
#include <cmath>

namespace bf {

Letterbox fitLetterbox(int windowWidth, int windowHeight, int screenWidth, int screenHeight) {
  Letterbox box;
  if (windowWidth <= 0 || windowHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return box;
  // Compare cross products so the narrower side decides without rounding.
  const long long wide = static_cast<long long>(windowWidth) * screenHeight;
  const long long tall = static_cast<long long>(windowHeight) * screenWidth;
  // A 1920x1080 window and a 640x480 screen give 921600 against 691200, so the height is filled,
  // the width becomes 1440 and x is 240.
  if (wide >= tall) {
    box.height = windowHeight;
    box.width = static_cast<int>(tall / screenHeight);
  } else {
    box.width = windowWidth;
    box.height = static_cast<int>(wide / screenWidth);
  }
  box.x = (windowWidth - box.width) / 2;
  box.y = (windowHeight - box.height) / 2;
  box.wholeScale = box.width % screenWidth == 0 && box.height % screenHeight == 0 &&
                   box.width / screenWidth == box.height / screenHeight;
  return box;
}

int wholeScaleThatFits(int areaWidth, int areaHeight, int screenWidth, int screenHeight) {
  if (screenWidth <= 0 || screenHeight <= 0) return 1;
  // Never below 1, even when the area is too small or negative.
  return std::max(1, std::min(areaWidth / screenWidth, areaHeight / screenHeight));
}

FramedPlacement placeFramedWindow(int areaX, int areaY, int areaWidth, int areaHeight, int frameTop,
                                  int frameLeft, int frameBottom, int frameRight, int screenWidth,
                                  int screenHeight) {
  FramedPlacement place;
  const int frameWidth = std::max(0, frameLeft) + std::max(0, frameRight);
  const int frameHeight = std::max(0, frameTop) + std::max(0, frameBottom);
  // The frame is taken off before scaling: a 1920x1040 area with a 30 pixel top frame leaves 1010
  // rows, so the scale is 2 and the frame's corner lands at 320, 25.
  place.scale = wholeScaleThatFits(areaWidth - frameWidth, areaHeight - frameHeight, screenWidth,
                                   screenHeight);
  place.width = screenWidth * place.scale;
  place.height = screenHeight * place.scale;
  // A desktop smaller than the framed window at scale 1 keeps its top-left corner in view.
  place.frameX = areaX + std::max(0, (areaWidth - place.width - frameWidth) / 2);
  place.frameY = areaY + std::max(0, (areaHeight - place.height - frameHeight) / 2);
  return place;
}

ScreenPoint windowToScreen(const Letterbox& box, int screenWidth, int screenHeight, float windowX,
                           float windowY) {
  ScreenPoint p;
  if (box.width <= 0 || box.height <= 0) return p;
  const double sx = std::floor((windowX - box.x) * static_cast<double>(screenWidth) / box.width);
  const double sy = std::floor((windowY - box.y) * static_cast<double>(screenHeight) / box.height);
  // Points in the bars land on the nearest edge pixel. Clamping before the cast keeps far-off
  // values within int.
  p.x = static_cast<int>(std::clamp(sx, 0.0, static_cast<double>(screenWidth - 1)));
  p.y = static_cast<int>(std::clamp(sy, 0.0, static_cast<double>(screenHeight - 1)));
  return p;
}

// The window pixel nearest the centre of the screen pixel, kept inside the span
// of window pixels that map back to it, so a round trip returns the same pixel
// whenever the window is at least as large as the screen.
static int screenToWindowAxis(int offset, int size, int screenSize, int s) {
  // Both ends are rounded-up divisions, the inverse of the floor in windowToScreen. With size 11,
  // screenSize 10 and s 4, lo and hi are both 5 while the centre gives 4, which would map back to
  // pixel 3.
  const long long lo = (static_cast<long long>(s) * size + screenSize - 1) / screenSize;
  const long long hi = (static_cast<long long>(s + 1) * size + screenSize - 1) / screenSize - 1;
  long long c = (static_cast<long long>(2 * s + 1) * size) / (2LL * screenSize);
  // In a window smaller than the screen some pixels own no window pixel; hi is then below lo and
  // the centre stands.
  if (hi >= lo) c = std::clamp(c, lo, hi);
  return offset + static_cast<int>(c);
}

ScreenPoint screenToWindow(const Letterbox& box, int screenWidth, int screenHeight, int screenX,
                           int screenY) {
  ScreenPoint p;
  if (screenWidth <= 0 || screenHeight <= 0) return p;
  p.x = screenToWindowAxis(box.x, box.width, screenWidth, std::clamp(screenX, 0, screenWidth - 1));
  p.y = screenToWindowAxis(box.y, box.height, screenHeight,
                           std::clamp(screenY, 0, screenHeight - 1));
  return p;
}

}  // namespace bf
