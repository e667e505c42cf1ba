// The player's pointer options, and the arithmetic that turns the mouse's
// motion into the game's pointer under them. Pure (no SDL), so the real input
// uses it and tests check it directly.
//
// Absolute mode at 100 % is the plain mapping: the game's pointer is where the
// system pointer is on the screen, pixel for pixel.
//
// Absolute mode at another sensitivity: a player who sets 200 % expects the
// paddle to travel twice as far as the hand, and at 50 % half as far, from
// wherever the paddle is now, without a jump when they start moving. So each
// move of the system pointer is scaled and added to the game's pointer's last
// place (the first sight of the system pointer, with no place known, is taken
// as it is). The two then part company, and at a low sensitivity the system
// pointer would reach the window's edge with the paddle still short of it: a
// system pointer at an edge of the screen therefore takes the game's pointer
// to that edge, so every place stays within reach whatever the sensitivity.
//
// Relative mode: the system pointer is hidden and held by the window, and only
// the mouse's motion counts, times the sensitivity; the game's pointer stops
// at the screen's edges (pushing on past an edge is not stored up).
#pragma once

#include "platform/player_options.h"

namespace bf {

class PointerMotion {
 public:
  static constexpr int kMinSensitivity = 25, kMaxSensitivity = 400;

  PointerMotion(int screenWidth, int screenHeight);
  // Takes the sensitivity (kept within its range) and the mode.
  void setOptions(int sensitivityPercent, bool relative);

  // The game's pointer, on the screen.
  int x() const;
  int y() const;
  // The game or the keys put the pointer here; the system pointer, put there
  // too or about to be, is where the next move of the mouse starts from.
  void place(int x, int y);
  // Absolute mode: the system pointer is seen at this screen point.
  void seenAt(int x, int y);
  // Relative mode: the mouse moved by this much, in screen pixels.
  void movedBy(float dx, float dy);

 private:
  int width_, height_;
  float scale_ = 1.0f;
  bool relative_ = false;
  float x_, y_;               // the game's pointer, with its fraction
  int lastX_ = 0, lastY_ = 0;  // where the system pointer was last seen or put
  bool lastKnown_ = false;
};

}  // namespace bf
