// Where the 640x480 screen sits inside a window of any size, and the pointer
// mapping between window and screen coordinates. Pure arithmetic, no SDL.
#pragma once

namespace bf {

// The screen's rectangle inside the window: aspect kept, centred, black bars around.
struct Letterbox {
  int x = 0, y = 0, width = 0, height = 0;
  // True when the screen is shown at a whole-number scale (nearest sampling is exact).
  bool wholeScale = false;
};

// The largest rectangle of the screen's aspect that fits the window, centred.
Letterbox fitLetterbox(int windowWidth, int windowHeight, int screenWidth, int screenHeight);

// The largest whole-number scale (at least 1) at which the screen fits the area.
int wholeScaleThatFits(int areaWidth, int areaHeight, int screenWidth, int screenHeight);

// A window at a whole scale of the screen inside the usable desktop (the
// desktop less panels), with room for the frame the window manager adds.
struct FramedPlacement {
  int scale = 1;
  int width = 0, height = 0;  // the window's own area
  int frameX = 0, frameY = 0; // where the framed window's top-left goes: centred in the area
};

// The largest whole scale whose window plus frame (each side's thickness)
// fits the usable area at (areaX, areaY), and the framed window centred there.
FramedPlacement placeFramedWindow(int areaX, int areaY, int areaWidth, int areaHeight, int frameTop,
                                  int frameLeft, int frameBottom, int frameRight, int screenWidth,
                                  int screenHeight);

struct ScreenPoint {
  int x = 0, y = 0;
};

// Window coordinates to the screen pixel under them, clamped to the screen.
ScreenPoint windowToScreen(const Letterbox& box, int screenWidth, int screenHeight, float windowX,
                           float windowY);
// The window pixel at the centre of a screen pixel (clamped to the screen first).
ScreenPoint screenToWindow(const Letterbox& box, int screenWidth, int screenHeight, int screenX,
                           int screenY);

}  // namespace bf
