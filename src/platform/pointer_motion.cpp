#include "platform/pointer_motion.h"

#include <algorithm>
#include <cmath>

namespace bf {

namespace {

// One axis of an absolute move: scaled from the last place, and an edge of the
// screen reached by the system pointer is reached by the game's pointer too.
float scaledAxis(float at, int last, int seen, int size, float scale) {
  if (seen <= 0 && seen <= last) return 0.0f;
  if (seen >= size - 1 && seen >= last) return float(size - 1);
  return std::clamp(at + float(seen - last) * scale, 0.0f, float(size - 1));
}

}  // namespace

PointerMotion::PointerMotion(int screenWidth, int screenHeight)
    : width_(screenWidth), height_(screenHeight), x_(float(screenWidth / 2)), y_(float(screenHeight / 2)) {}

void PointerMotion::setOptions(int sensitivityPercent, bool relative) {
  scale_ = float(std::clamp(sensitivityPercent, kMinSensitivity, kMaxSensitivity)) / 100.0f;
  relative_ = relative;
}

int PointerMotion::x() const { return std::clamp(int(std::lround(x_)), 0, width_ - 1); }
int PointerMotion::y() const { return std::clamp(int(std::lround(y_)), 0, height_ - 1); }

void PointerMotion::place(int x, int y) {
  x_ = float(x), y_ = float(y);
  lastX_ = x, lastY_ = y;
  lastKnown_ = true;
}

void PointerMotion::seenAt(int x, int y) {
  if (scale_ == 1.0f || !lastKnown_) {
    // Pixel for pixel, exactly as the plain mapping.
    x_ = float(x), y_ = float(y);
  } else {
    x_ = scaledAxis(x_, lastX_, x, width_, scale_);
    y_ = scaledAxis(y_, lastY_, y, height_, scale_);
  }
  lastX_ = x, lastY_ = y;
  lastKnown_ = true;
}

void PointerMotion::movedBy(float dx, float dy) {
  x_ = std::clamp(x_ + dx * scale_, 0.0f, float(width_ - 1));
  y_ = std::clamp(y_ + dy * scale_, 0.0f, float(height_ - 1));
}

}  // namespace bf
