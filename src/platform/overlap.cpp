// imagesOverlap: do two placed pictures share a solid screen pixel? A bounding
// reject, then mask rows ANDed as 64-bit words when both pictures are
// unrotated and unscaled, the plain one's solid pixels tested against the
// other's fixed-point walk when one is, and a walk of both otherwise.
#include "platform/overlap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "platform/platform.h"

namespace bf {
namespace {

constexpr int kShift = kOverlapFractionBits + 1;
constexpr int64_t kOne = int64_t(1) << kOverlapFractionBits;

// Rounding and whole parts without library calls (this runs per test, twice).
int64_t toFixed(double v) {
  double f = v * double(kOne);
  return int64_t(f < 0 ? f - 0.5 : f + 0.5);
}
int64_t floorToInt(double v) {
  int64_t i = int64_t(v);
  return i - (double(i) > v);
}
int64_t ceilToInt(double v) {
  int64_t i = int64_t(v);
  return i + (double(i) < v);
}

bool usableScale(float s) {
  double m = std::fabs(double(s));
  return std::isfinite(m) && m >= kOverlapMinScale && m <= kOverlapMaxScale;
}

// Bits [start, start + count) of one mask row as bits 0.. of a word (count <= 64).
inline uint64_t rowBits(const uint64_t* row, int wordsPerRow, int start, int count) {
  int index = start >> 6, shift = start & 63;
  uint64_t bits = row[index] >> shift;
  if (shift != 0 && index + 1 < wordsPerRow) bits |= row[index + 1] << (64 - shift);
  return count >= 64 ? bits : bits & ((uint64_t(1) << count) - 1);
}

// One placement's source coordinate (u or v) along the walk: its value at
// column x0 of the current row, its change per column and per row, and the
// columns of each row where it may lie in [0, limit), one column generous.
struct Axis {
  int64_t value = 0, perColumn = 0, perRow = 0, limit = 0;
  double first = 0, last = 0, slope = 0;  // the column bounds of the current row

  Axis(int64_t start, int64_t column, int64_t row, int64_t size)
      : value(start), perColumn(column), perRow(row), limit(size) {
    if (perColumn == 0) return;
    const double inverse = 1.0 / double(perColumn);
    first = -double(value) * inverse;
    last = double(limit - value) * inverse;
    if (first > last) std::swap(first, last);
    slope = -double(perRow) * inverse;
  }
  // Narrows [lo, hi] to this row's columns; false when none is left.
  bool clip(int64_t& lo, int64_t& hi) const {
    if (perColumn == 0) return value >= 0 && value < limit;
    lo = std::max(lo, floorToInt(first) - 1);
    hi = std::min(hi, ceilToInt(last) + 1);
    return lo <= hi;
  }
  void nextRow() {
    value += perRow;
    first += slope;
    last += slope;
  }
};

// A placement walked over screen rows, starting at (x0, y0).
struct Walk {
  Axis u, v;
  const uint64_t* words;
  int wordsPerRow;

  Walk(const Placement& p, int64_t x0, int64_t y0)
      : u(start(p.ux, p.uy, p.handleX, p, x0, y0), 2 * p.ux, 2 * p.uy,
          int64_t(p.mask->width) << kShift),
        v(start(p.vx, p.vy, p.handleY, p, x0, y0), 2 * p.vx, 2 * p.vy,
          int64_t(p.mask->height) << kShift),
        words(p.mask->words.data()),
        wordsPerRow(p.mask->wordsPerRow) {}
  static int64_t start(int64_t perX, int64_t perY, int64_t handle, const Placement& p,
                       int64_t x0, int64_t y0) {
    return (2 * (x0 - p.x) + 1) * perX + (2 * (y0 - p.y) + 1) * perY + 2 * handle;
  }
  bool clip(int64_t& lo, int64_t& hi) const { return u.clip(lo, hi) && v.clip(lo, hi); }
  // Is the pixel `t` columns right of x0 in this row solid?
  bool solidAt(int64_t t) const {
    int64_t su = u.value + u.perColumn * t, sv = v.value + v.perColumn * t;
    if (uint64_t(su) >= uint64_t(u.limit) || uint64_t(sv) >= uint64_t(v.limit)) return false;
    su >>= kShift;
    sv >>= kShift;
    return (words[sv * wordsPerRow + (su >> 6)] >> (su & 63)) & 1u;
  }
  void nextRow() {
    u.nextRow();
    v.nextRow();
  }
};

// Cosine and sine of an angle in degrees, exact on quarter turns.
void turn(double degrees, double& c, double& s) {
  double d = degrees;
  if (d < 0.0 || d >= 360.0) {
    d = std::fmod(d, 360.0);
    if (d < 0.0) d += 360.0;
  }
  if (d == 0.0) {
    c = 1.0, s = 0.0;
  } else if (d == 90.0) {
    c = 0.0, s = 1.0;
  } else if (d == 180.0) {
    c = -1.0, s = 0.0;
  } else if (d == 270.0) {
    c = 0.0, s = -1.0;
  } else {
    double r = d * (std::numbers::pi / 180.0);
    c = std::cos(r);
    s = std::sin(r);
  }
}

// Where an unrotated, unscaled picture's first column and row land: the same
// fixed-point formula as the walk, with one source pixel per screen pixel.
int64_t firstColumn(const Placement& p) { return p.x - ((kOne + 2 * p.handleX) >> kShift); }
int64_t firstRow(const Placement& p) { return p.y - ((kOne + 2 * p.handleY) >> kShift); }

// An identity placement covers exactly its frame's rectangle.
void exactBounds(Placement& p) {
  p.left = firstColumn(p);
  p.top = firstRow(p);
  p.right = p.left + p.mask->width - 1;
  p.bottom = p.top + p.mask->height - 1;
}

// placeImage for rotation 0 and scale 1, without the trigonometry.
bool placeUnrotated(int image, int x, int y, int frame, Placement& out) {
  const Image* img = findImage(image);
  if (!img || frame < 0 || frame >= int(img->masks.size())) return false;
  out.mask = &img->masks[size_t(frame)];
  out.x = x;
  out.y = y;
  out.ux = out.vy = kOne;
  out.uy = out.vx = 0;
  out.handleX = toFixed(img->handleX);
  out.handleY = toFixed(img->handleY);
  out.cover = nullptr;
  if (out.mask->width <= 0 || out.mask->height <= 0) return false;
  exactBounds(out);
  return true;
}

}  // namespace

bool Placement::identity() const { return ux == kOne && vy == kOne && uy == 0 && vx == 0; }

namespace {

// What a placement keeps from the transform alone: everything but x and y.
struct Shape {
  int64_t ux, uy, vx, vy, handleX, handleY;
  int64_t left, top, right, bottom;  // bounds relative to (x, y)
};

Shape makeShape(const Image& img, const PixelMask& mask, float rotation, float scaleX,
                float scaleY) {
  double c = 1.0, s = 0.0;
  turn(rotation, c, s);
  const double sx = scaleX, sy = scaleY;
  const double inverseX = sx == 1.0 ? 1.0 : 1.0 / sx, inverseY = sy == 1.0 ? 1.0 : 1.0 / sy;
  Shape out;
  // Forward, on screen: (dx, dy) -> (dx sx c + dy sy s, -dx sx s + dy sy c).
  // Its inverse takes a screen offset (qx, qy) to ((c qx - s qy) / sx, (s qx + c qy) / sy).
  out.ux = toFixed(c * inverseX);
  out.uy = toFixed(-s * inverseX);
  out.vx = toFixed(s * inverseY);
  out.vy = toFixed(c * inverseY);
  out.handleX = toFixed(img.handleX);
  out.handleY = toFixed(img.handleY);

  // Screen bounds of the transformed frame, one pixel wider for rounding: each
  // screen axis is a sum of two terms, one per source axis, each at its extreme.
  const double left = -double(img.handleX), right = mask.width - double(img.handleX);
  const double top = -double(img.handleY), bottom = mask.height - double(img.handleY);
  auto range = [](double k, double a, double b, double& lo, double& hi) {
    lo += std::min(k * a, k * b);
    hi += std::max(k * a, k * b);
  };
  double minX = 0, maxX = 0, minY = 0, maxY = 0;
  range(sx * c, left, right, minX, maxX);
  range(sy * s, top, bottom, minX, maxX);
  range(-sx * s, left, right, minY, maxY);
  range(sy * c, top, bottom, minY, maxY);
  out.left = floorToInt(minX - 0.5) - 1;
  out.right = ceilToInt(maxX - 0.5) + 1;
  out.top = floorToInt(minY - 0.5) - 1;
  out.bottom = ceilToInt(maxY - 0.5) + 1;
  return out;
}

// The last few shapes made, by picture and transform: the game asks about the
// same brick angle or paddle scale many times in a row. Fixed size; a shape
// depends only on its key, so a hit returns exactly what would be computed.
struct ShapeKey {
  int handle, frame;
  uint32_t version, rotation, scaleX, scaleY;
  bool operator==(const ShapeKey&) const = default;
};
struct ShapeCache {
  static constexpr int kSize = 16;
  ShapeKey keys[kSize] = {};
  Shape shapes[kSize] = {};
  int uses[kSize] = {};
  bool hasCover[kSize] = {};
  PixelMask covers[kSize];
  uint64_t stamps[kSize] = {};  // bumped whenever a slot takes another shape
};
thread_local ShapeCache shapeCache;

// Covers pay off when a row is one 64-bit word (a turned brick, ball or
// capsule); wider shapes (a stretched paddle) keep the walk, which only looks
// at the other picture's solid pixels.
constexpr int64_t kMaxCoverWidth = 64;
constexpr int64_t kMaxCoverHeight = 256;

// Every screen pixel of the shape's bounds (relative to its x, y) that the
// fixed-point formula of Placement finds solid.
void buildCover(const Shape& shape, const PixelMask& mask, PixelMask& cover) {
  cover.width = int(shape.right - shape.left + 1);
  cover.height = int(shape.bottom - shape.top + 1);
  cover.wordsPerRow = (cover.width + 63) / 64;
  cover.words.assign(size_t(cover.wordsPerRow) * size_t(cover.height), 0);
  const int64_t limitU = int64_t(mask.width) << kShift, limitV = int64_t(mask.height) << kShift;
  for (int64_t dy = shape.top; dy <= shape.bottom; ++dy) {
    uint64_t* row = cover.words.data() + size_t(dy - shape.top) * size_t(cover.wordsPerRow);
    const int64_t b = 2 * dy + 1;
    for (int64_t dx = shape.left; dx <= shape.right; ++dx) {
      const int64_t a = 2 * dx + 1;
      const int64_t su = a * shape.ux + b * shape.uy + 2 * shape.handleX;
      const int64_t sv = a * shape.vx + b * shape.vy + 2 * shape.handleY;
      if (uint64_t(su) >= uint64_t(limitU) || uint64_t(sv) >= uint64_t(limitV)) continue;
      if (!mask.solid(int(su >> kShift), int(sv >> kShift))) continue;
      const int64_t x = dx - shape.left;
      row[x >> 6] |= uint64_t(1) << (x & 63);
    }
  }
}

}  // namespace

bool placeImage(int image, int x, int y, int frame, float rotation, float scaleX, float scaleY,
                Placement& out) {
  const Image* img = findImage(image);
  if (!img || frame < 0 || frame >= int(img->masks.size())) return false;
  if (!usableScale(scaleX) || !usableScale(scaleY) || !std::isfinite(rotation)) return false;
  const PixelMask& mask = img->masks[size_t(frame)];
  if (mask.width <= 0 || mask.height <= 0) return false;

  const ShapeKey key{image, frame, img->version, std::bit_cast<uint32_t>(rotation),
                     std::bit_cast<uint32_t>(scaleX), std::bit_cast<uint32_t>(scaleY)};
  const size_t slot = (key.rotation * 31u + key.scaleX * 7u + key.scaleY + uint32_t(image) * 131u +
                       uint32_t(frame)) % ShapeCache::kSize;
  ShapeCache& cache = shapeCache;
  if (!(cache.keys[slot] == key)) {
    cache.shapes[slot] = makeShape(*img, mask, rotation, scaleX, scaleY);
    cache.keys[slot] = key;
    cache.uses[slot] = 0;
    cache.hasCover[slot] = false;
    cache.stamps[slot] += 1;
  }
  const Shape& shape = cache.shapes[slot];
  // A shape asked about again (a turned brick stays turned) gets its covered
  // pixels as a screen-aligned mask, so later tests go row by row.
  if (!cache.hasCover[slot] && ++cache.uses[slot] >= 2 &&
      shape.right - shape.left < kMaxCoverWidth && shape.bottom - shape.top < kMaxCoverHeight) {
    buildCover(shape, mask, cache.covers[slot]);
    cache.hasCover[slot] = true;
  }
  out.cover = cache.hasCover[slot] ? &cache.covers[slot] : nullptr;
  out.coverLeft = shape.left;
  out.coverTop = shape.top;
  out.coverSlot = int(slot);
  out.coverStamp = cache.stamps[slot];
  out.mask = &mask;
  out.x = x;
  out.y = y;
  out.ux = shape.ux;
  out.uy = shape.uy;
  out.vx = shape.vx;
  out.vy = shape.vy;
  out.handleX = shape.handleX;
  out.handleY = shape.handleY;
  out.left = x + shape.left;
  out.right = x + shape.right;
  out.top = y + shape.top;
  out.bottom = y + shape.bottom;
  if (out.identity()) {
    exactBounds(out);
    out.cover = nullptr;
  }
  return true;
}

namespace {

// Two unrotated, unscaled masks with their top-left corners on the screen:
// the rows they share ANDed as 64-bit words.
bool overlapRows(const PixelMask& ma, int64_t leftA, int64_t topA, const PixelMask& mb,
                 int64_t leftB, int64_t topB) {
  const int64_t x0 = std::max(leftA, leftB), x1 = std::min(leftA + ma.width, leftB + mb.width);
  const int64_t y0 = std::max(topA, topB), y1 = std::min(topA + ma.height, topB + mb.height);
  if (x0 >= x1 || y0 >= y1) return false;
  if (ma.wordsPerRow == 1 && mb.wordsPerRow == 1) {
    // Frames at most 64 wide (the ball, a brick, a capsule): one word a row.
    const int shiftA = int(x0 - leftA), shiftB = int(x0 - leftB);
    const uint64_t* rowA = ma.words.data() + (y0 - topA);
    const uint64_t* rowB = mb.words.data() + (y0 - topB);
    uint64_t any = 0;
    for (int64_t n = y1 - y0, i = 0; i < n; ++i) any |= (rowA[i] >> shiftA) & (rowB[i] >> shiftB);
    return any != 0;
  }
  for (int64_t py = y0; py < y1; ++py) {
    const uint64_t* rowA = ma.words.data() + (py - topA) * ma.wordsPerRow;
    const uint64_t* rowB = mb.words.data() + (py - topB) * mb.wordsPerRow;
    for (int64_t px = x0; px < x1; px += 64) {
      int count = int(std::min<int64_t>(64, x1 - px));
      if (rowBits(rowA, ma.wordsPerRow, int(px - leftA), count) &
          rowBits(rowB, mb.wordsPerRow, int(px - leftB), count))
        return true;
    }
  }
  return false;
}

// Frame `frame` of `image` drawn as loaded at (x, y): its mask and top-left
// corner, by the same fixed-point rule as every other placement.
bool plainCorner(int image, int x, int y, int frame, const PixelMask*& mask, int64_t& left,
                 int64_t& top) {
  const Image* img = findImage(image);
  if (!img || frame < 0 || frame >= int(img->masks.size())) return false;
  mask = &img->masks[size_t(frame)];
  if (mask->width <= 0 || mask->height <= 0) return false;
  left = x - ((kOne + 2 * toFixed(img->handleX)) >> kShift);
  top = y - ((kOne + 2 * toFixed(img->handleY)) >> kShift);
  return true;
}

// The placement as a screen-aligned mask and its top-left screen pixel: its
// own mask when it is drawn as loaded, its cover when it has a live one.
bool screenAligned(const Placement& p, const PixelMask*& mask, int64_t& left, int64_t& top) {
  if (p.identity()) {
    mask = p.mask;
    left = p.left;
    top = p.top;
    return true;
  }
  if (p.cover == nullptr || p.coverSlot < 0 || p.coverSlot >= ShapeCache::kSize ||
      shapeCache.stamps[p.coverSlot] != p.coverStamp)
    return false;
  mask = p.cover;
  left = p.x + p.coverLeft;
  top = p.y + p.coverTop;
  return true;
}

}  // namespace

bool overlapUnrotated(const Placement& a, const Placement& b) {
  return overlapRows(*a.mask, a.left, a.top, *b.mask, b.left, b.top);
}

bool overlapMixed(const Placement& plain, const Placement& other) {
  const PixelMask* cover;
  int64_t coverLeft, coverTop;
  if (screenAligned(other, cover, coverLeft, coverTop))
    return overlapRows(*plain.mask, plain.left, plain.top, *cover, coverLeft, coverTop);
  const int64_t x0 = std::max(plain.left, other.left), x1 = std::min(plain.right, other.right);
  const int64_t y0 = std::max(plain.top, other.top), y1 = std::min(plain.bottom, other.bottom);
  if (x0 > x1 || y0 > y1) return false;
  const PixelMask& mask = *plain.mask;
  Walk walk(other, x0, y0);
  for (int64_t py = y0; py <= y1; ++py, walk.nextRow()) {
    int64_t lo = 0, hi = x1 - x0;
    if (!walk.clip(lo, hi)) continue;
    // Only the plain picture's solid pixels in this span need the other's answer.
    const uint64_t* row = mask.words.data() + (py - plain.top) * mask.wordsPerRow;
    for (int64_t start = lo; start <= hi; start += 64) {
      int count = int(std::min<int64_t>(64, hi - start + 1));
      uint64_t bits = rowBits(row, mask.wordsPerRow, int(x0 - plain.left + start), count);
      for (; bits != 0; bits &= bits - 1)
        if (walk.solidAt(start + std::countr_zero(bits))) return true;
    }
  }
  return false;
}

bool overlapGeneral(const Placement& a, const Placement& b) {
  const PixelMask *maskA, *maskB;
  int64_t leftA, topA, leftB, topB;
  const bool alignedA = screenAligned(a, maskA, leftA, topA);
  const bool alignedB = screenAligned(b, maskB, leftB, topB);
  if (alignedA && alignedB) return overlapRows(*maskA, leftA, topA, *maskB, leftB, topB);
  const int64_t x0 = std::max(a.left, b.left), x1 = std::min(a.right, b.right);
  const int64_t y0 = std::max(a.top, b.top), y1 = std::min(a.bottom, b.bottom);
  if (x0 > x1 || y0 > y1) return false;
  Walk wa(a, x0, y0), wb(b, x0, y0);
  for (int64_t py = y0; py <= y1; ++py, wa.nextRow(), wb.nextRow()) {
    // Columns (from x0) where this row may be inside both frames.
    int64_t lo = 0, hi = x1 - x0;
    if (!wa.clip(lo, hi) || !wb.clip(lo, hi)) continue;
    for (int64_t t = lo; t <= hi; ++t)
      if (wa.solidAt(t) && wb.solidAt(t)) return true;
  }
  return false;
}

bool imagesOverlap(int imageA, int xA, int yA, int frameA, float rotationA, float scaleXA,
                   float scaleYA, int imageB, int xB, int yB, int frameB, float rotationB,
                   float scaleXB, float scaleYB) {
  // The commonest question, a ball or capsule against a flat brick or paddle:
  // two plain pictures, whose row test does its own bounding reject.
  if (rotationA == 0.0f && rotationB == 0.0f && scaleXA == 1.0f && scaleYA == 1.0f &&
      scaleXB == 1.0f && scaleYB == 1.0f) {
    const PixelMask *maskA, *maskB;
    int64_t leftA, topA, leftB, topB;
    return plainCorner(imageA, xA, yA, frameA, maskA, leftA, topA) &&
           plainCorner(imageB, xB, yB, frameB, maskB, leftB, topB) &&
           overlapRows(*maskA, leftA, topA, *maskB, leftB, topB);
  }
  // Pictures drawn as loaded (the ball, a capsule) skip the trigonometry.
  auto place = [](int image, int x, int y, int frame, float rotation, float scaleX, float scaleY,
                  Placement& out) {
    if (rotation == 0.0f && scaleX == 1.0f && scaleY == 1.0f)
      return placeUnrotated(image, x, y, frame, out);
    return placeImage(image, x, y, frame, rotation, scaleX, scaleY, out);
  };
  Placement a, b;
  if (!place(imageA, xA, yA, frameA, rotationA, scaleXA, scaleYA, a) ||
      !place(imageB, xB, yB, frameB, rotationB, scaleXB, scaleYB, b))
    return false;
  if (a.right < b.left || b.right < a.left || a.bottom < b.top || b.bottom < a.top) return false;
  const bool plainA = a.identity(), plainB = b.identity();
  if (plainA && plainB) return overlapUnrotated(a, b);
  if (plainA) return overlapMixed(a, b);
  if (plainB) return overlapMixed(b, a);
  return overlapGeneral(a, b);
}

}  // namespace bf
