// imagesOverlap: do two placed pictures share a solid screen pixel? A bounding
// reject, then either whole mask rows ANDed as 64-bit words (both pictures
// unrotated and unscaled) or a per-row walk in fixed point (everything else).
#include "platform/overlap.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/platform.h"

namespace bf {
namespace {

constexpr int kShift = kOverlapFractionBits + 1;
constexpr int64_t kOne = int64_t(1) << kOverlapFractionBits;

int64_t toFixed(double v) { return std::llround(v * double(kOne)); }

bool usableScale(float s) {
  double m = std::fabs(double(s));
  return std::isfinite(m) && m >= kOverlapMinScale && m <= kOverlapMaxScale;
}

// Bits [start, start + count) of one mask row as bits 0.. of a word (count <= 64).
uint64_t rowBits(const uint64_t* row, int wordsPerRow, int start, int count) {
  int index = start >> 6, shift = start & 63;
  uint64_t bits = row[index] >> shift;
  if (shift != 0 && index + 1 < wordsPerRow) bits |= row[index + 1] << (64 - shift);
  return count >= 64 ? bits : bits & ((uint64_t(1) << count) - 1);
}

// Screen columns [lo, hi] (relative to column `x0`) where `value + step * t`
// may lie in [0, limit). Generous by one column on each side; false when none.
bool spanInside(int64_t value, int64_t step, int64_t limit, int64_t& lo, int64_t& hi) {
  if (step == 0) return value >= 0 && value < limit;
  double a = -double(value) / double(step), b = double(limit - value) / double(step);
  if (a > b) std::swap(a, b);
  lo = std::max(lo, int64_t(std::floor(a)) - 1);
  hi = std::min(hi, int64_t(std::ceil(b)) + 1);
  return lo <= hi;
}

// A placement's fixed-point source coordinates at one screen pixel.
struct Walker {
  int64_t u, v, du, dv, width, height;
  const uint64_t* words;
  int wordsPerRow;

  Walker(const Placement& p, int64_t px, int64_t py) {
    int64_t a = 2 * (px - p.x) + 1, b = 2 * (py - p.y) + 1;
    u = a * p.ux + b * p.uy + 2 * p.handleX;
    v = a * p.vx + b * p.vy + 2 * p.handleY;
    du = 2 * p.ux;
    dv = 2 * p.vx;
    width = int64_t(p.mask->width) << kShift;
    height = int64_t(p.mask->height) << kShift;
    words = p.mask->words.data();
    wordsPerRow = p.mask->wordsPerRow;
  }
  bool span(int64_t& lo, int64_t& hi) const {
    return spanInside(u, du, width, lo, hi) && spanInside(v, dv, height, lo, hi);
  }
  void skip(int64_t columns) {
    u += du * columns;
    v += dv * columns;
  }
  bool solidHere() const {
    if (uint64_t(u) >= uint64_t(width) || uint64_t(v) >= uint64_t(height)) return false;
    int64_t sx = u >> kShift, sy = v >> kShift;
    return (words[sy * wordsPerRow + (sx >> 6)] >> (sx & 63)) & 1u;
  }
  void step() {
    u += du;
    v += dv;
  }
};

}  // namespace

bool Placement::identity() const { return ux == kOne && vy == kOne && uy == 0 && vx == 0; }

bool placeImage(int image, int x, int y, int frame, float rotation, float scaleX, float scaleY,
                Placement& out) {
  const Image* img = findImage(image);
  if (!img || frame < 0 || frame >= int(img->masks.size())) return false;
  if (!usableScale(scaleX) || !usableScale(scaleY) || !std::isfinite(rotation)) return false;
  const PixelMask& mask = img->masks[size_t(frame)];
  if (mask.width <= 0 || mask.height <= 0) return false;

  double degrees = std::fmod(double(rotation), 360.0);
  double radians = degrees * (std::numbers::pi / 180.0);
  double c = std::cos(radians), s = std::sin(radians);
  double sx = scaleX, sy = scaleY;
  out.mask = &mask;
  out.x = x;
  out.y = y;
  // Forward, on screen: (dx, dy) -> (dx sx c + dy sy s, -dx sx s + dy sy c).
  // Its inverse takes a screen offset (qx, qy) to ((c qx - s qy) / sx, (s qx + c qy) / sy).
  out.ux = toFixed(c / sx);
  out.uy = toFixed(-s / sx);
  out.vx = toFixed(s / sy);
  out.vy = toFixed(c / sy);
  out.handleX = toFixed(img->handleX);
  out.handleY = toFixed(img->handleY);

  // Screen bounds of the transformed frame, one pixel wider for rounding.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int corner = 0; corner < 4; ++corner) {
    double dx = ((corner & 1) ? mask.width : 0) - double(img->handleX);
    double dy = ((corner & 2) ? mask.height : 0) - double(img->handleY);
    double qx = dx * sx * c + dy * sy * s, qy = -dx * sx * s + dy * sy * c;
    minX = std::min(minX, qx);
    maxX = std::max(maxX, qx);
    minY = std::min(minY, qy);
    maxY = std::max(maxY, qy);
  }
  out.left = x + int64_t(std::floor(minX - 0.5)) - 1;
  out.right = x + int64_t(std::ceil(maxX - 0.5)) + 1;
  out.top = y + int64_t(std::floor(minY - 0.5)) - 1;
  out.bottom = y + int64_t(std::ceil(maxY - 0.5)) + 1;
  return true;
}

bool overlapUnrotated(const Placement& a, const Placement& b) {
  // Unscaled and unrotated, source column u = px - x + offset, where the
  // offset comes from the same fixed-point formula the general walk uses.
  auto firstColumn = [](const Placement& p) {
    return p.x - ((kOne + 2 * p.handleX) >> kShift);
  };
  auto firstRow = [](const Placement& p) { return p.y - ((kOne + 2 * p.handleY) >> kShift); };
  const int64_t ax = firstColumn(a), ay = firstRow(a), bx = firstColumn(b), by = firstRow(b);
  const int64_t x0 = std::max(ax, bx), x1 = std::min(ax + a.mask->width, bx + b.mask->width);
  const int64_t y0 = std::max(ay, by), y1 = std::min(ay + a.mask->height, by + b.mask->height);
  if (x0 >= x1 || y0 >= y1) return false;
  const PixelMask& ma = *a.mask;
  const PixelMask& mb = *b.mask;
  for (int64_t py = y0; py < y1; ++py) {
    const uint64_t* rowA = ma.words.data() + (py - ay) * ma.wordsPerRow;
    const uint64_t* rowB = mb.words.data() + (py - by) * mb.wordsPerRow;
    for (int64_t px = x0; px < x1; px += 64) {
      int count = int(std::min<int64_t>(64, x1 - px));
      if (rowBits(rowA, ma.wordsPerRow, int(px - ax), count) &
          rowBits(rowB, mb.wordsPerRow, int(px - bx), count))
        return true;
    }
  }
  return false;
}

bool overlapGeneral(const Placement& a, const Placement& b) {
  const int64_t x0 = std::max(a.left, b.left), x1 = std::min(a.right, b.right);
  const int64_t y0 = std::max(a.top, b.top), y1 = std::min(a.bottom, b.bottom);
  if (x0 > x1 || y0 > y1) return false;
  for (int64_t py = y0; py <= y1; ++py) {
    Walker wa(a, x0, py), wb(b, x0, py);
    // Columns (from x0) where the row may be inside both frames.
    int64_t lo = 0, hi = x1 - x0;
    if (!wa.span(lo, hi) || !wb.span(lo, hi)) continue;
    wa.skip(lo);
    wb.skip(lo);
    for (int64_t t = lo; t <= hi; ++t) {
      if (wa.solidHere() && wb.solidHere()) return true;
      wa.step();
      wb.step();
    }
  }
  return false;
}

bool imagesOverlap(int imageA, int xA, int yA, int frameA, float rotationA, float scaleXA,
                   float scaleYA, int imageB, int xB, int yB, int frameB, float rotationB,
                   float scaleXB, float scaleYB) {
  Placement a, b;
  if (!placeImage(imageA, xA, yA, frameA, rotationA, scaleXA, scaleYA, a) ||
      !placeImage(imageB, xB, yB, frameB, rotationB, scaleXB, scaleYB, b))
    return false;
  if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) return false;
  if (a.identity() && b.identity()) return overlapUnrotated(a, b);
  return overlapGeneral(a, b);
}

}  // namespace bf
