// Inside imagesOverlap: one picture placed on the screen, in fixed point.
#pragma once

#include <cstdint>

#include "platform/image.h"

namespace bf {

// Bits after the binary point of the inverse transform's coefficients.
constexpr int kOverlapFractionBits = 20;
// Scale magnitudes outside [1/4096, 4096] (and non-finite values) place nothing.
constexpr double kOverlapMinScale = 1.0 / 4096.0;
constexpr double kOverlapMaxScale = 4096.0;

// A frame's mask placed at (x, y) with its handle, scale and rotation. For the
// screen pixel (px, py), with a = 2(px - x) + 1 and b = 2(py - y) + 1 (twice
// the offset of the pixel's centre from the handle), the source pixel is
//   u = (a * ux + b * uy + 2 * handleX) >> (kOverlapFractionBits + 1)
//   v = (a * vx + b * vy + 2 * handleY) >> (kOverlapFractionBits + 1)
// and the screen pixel is covered when (u, v) is a solid pixel of the mask.
// The fields are set by placeImage (left unset so a call costs no clearing).
struct Placement {
  const PixelMask* mask;
  int64_t x, y;
  int64_t ux, uy, vx, vy;  // inverse transform, fixed point
  int64_t handleX, handleY;  // fixed point
  // Screen pixels that may be covered, inclusive (exact for identity(), else a
  // little generous).
  int64_t left, top, right, bottom;
  // The covered screen pixels as a mask whose pixel (0, 0) is the screen pixel
  // (x + coverLeft, y + coverTop), when placeImage has one for this transform
  // (made the second time the same picture is placed with the same rotation
  // and scale); else null. Only good until placeImage next makes a shape in
  // the same cache slot: coverSlot and coverStamp let the methods check.
  const PixelMask* cover;
  int64_t coverLeft, coverTop;
  int coverSlot;
  uint64_t coverStamp;
  bool identity() const;  // unrotated and unscaled after quantisation
};

// Places frame `frame` of `image`; false when nothing can be covered (handle
// 0 or unknown, frame out of range, scale or rotation unusable).
bool placeImage(int image, int x, int y, int frame, float rotation, float scaleX, float scaleY,
                Placement& out);

// The overlap methods behind imagesOverlap, exposed for tests; all give the
// answer of the fixed-point formula above.
bool overlapUnrotated(const Placement& a, const Placement& b);      // both identity()
bool overlapMixed(const Placement& plain, const Placement& other);  // plain.identity()
bool overlapGeneral(const Placement& a, const Placement& b);        // any two

}  // namespace bf
