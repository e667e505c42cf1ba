// The image store: pictures by handle, the mask colour and handle rule applied
// at load, transparent pixels coloured from their neighbours, one pixel mask
// per frame; and the image functions of platform.h.
#include "platform/image.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/ahead.h"
#include "platform/platform.h"
#include "platform/timings.h"

namespace bf {
namespace {

// What makes two loads of a file the same picture.
using LoadKey = std::tuple<std::string, int, int, int, int, int, uint32_t, bool>;

struct ImageStore {
  std::vector<std::unique_ptr<Image>> images;  // the pictures, each once
  std::vector<uint32_t> byHandle;               // handle h names images[byHandle[h - 1]]
  // Files already loaded: a second load of the same file with the same flags,
  // frames, mask colour and handle rule names the first load's picture under a
  // handle of its own (handles keep counting up as they always have, so a game's
  // state reads the same), and nothing is decoded or kept twice.
  std::map<LoadKey, uint32_t> loaded;
  uint8_t maskRed = 0, maskGreen = 0, maskBlue = 0;
  bool autoMidHandle = false;
  std::string lastError;
  uint32_t nextVersion = 1;
  int handlesMade = 0;  // every handle ever made, set-aside numberings included
};

// Inlined everywhere: findImage runs for every picture drawn.
[[gnu::always_inline]] inline ImageStore& store() {
  static ImageStore s;
  return s;
}

// A new handle naming images[index]; returns the handle.
int addHandle(ImageStore& s, uint32_t index) {
  ++s.handlesMade;
  s.byHandle.push_back(index);
  detail::pictureOfHandle.push_back(s.images[index].get());
  return int(s.byHandle.size());
}

uint8_t clampByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }

// Gives every fully transparent pixel the average colour of its nearest
// non-transparent pixels in the same frame cell, one ring at a time, so a
// filtered edge fades to the picture's own colour. Pixels with no coloured
// pixel in their cell become black.
void bleedTransparentColour(std::vector<uint8_t>& rgba, int width, int height, int cellWidth,
                            int cellHeight) {
  const size_t count = size_t(width) * size_t(height);
  // 1 for pixels whose colour is settled (own colour or filled in an earlier ring).
  std::vector<uint8_t> settled(count);
  std::vector<int> ring;
  for (size_t i = 0; i < count; ++i) settled[i] = rgba[i * 4 + 3] != 0;
  auto sameCell = [&](int x0, int y0, int x1, int y1) {
    return x0 / cellWidth == x1 / cellWidth && y0 / cellHeight == y1 / cellHeight;
  };
  auto touchesSettled = [&](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        int nx = x + dx, ny = y + dy;
        if ((dx || dy) && nx >= 0 && ny >= 0 && nx < width && ny < height &&
            sameCell(x, y, nx, ny) && settled[size_t(ny) * width + nx] == 1)
          return true;
      }
    return false;
  };
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (!settled[size_t(y) * width + x] && touchesSettled(x, y)) ring.push_back(y * width + x);

  std::vector<int> next;
  while (!ring.empty()) {
    // Colour the ring from pixels settled before it, then settle it.
    for (int i : ring) {
      int x = i % width, y = i / width, sum[3] = {0, 0, 0}, n = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height || !sameCell(x, y, nx, ny)) continue;
          size_t j = size_t(ny) * width + nx;
          if (settled[j] != 1) continue;
          for (int c = 0; c < 3; ++c) sum[c] += rgba[j * 4 + c];
          ++n;
        }
      for (int c = 0; c < 3; ++c) rgba[size_t(i) * 4 + c] = uint8_t((sum[c] + n / 2) / n);
      settled[size_t(i)] = 2;
    }
    for (int i : ring) settled[size_t(i)] = 1;
    next.clear();
    for (int i : ring) {
      int x = i % width, y = i / width;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          int nx = x + dx, ny = y + dy;
          if (nx < 0 || ny < 0 || nx >= width || ny >= height || !sameCell(x, y, nx, ny)) continue;
          size_t j = size_t(ny) * width + nx;
          if (settled[j] == 0) {
            settled[j] = 3;  // queued
            next.push_back(int(j));
          }
        }
    }
    ring.swap(next);
  }
  for (size_t i = 0; i < count; ++i)
    if (settled[i] == 0) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 0;
}

PixelMask buildMask(const Image& image, int frame) {
  PixelMask mask;
  mask.width = image.frameWidth;
  mask.height = image.frameHeight;
  mask.wordsPerRow = (mask.width + 63) / 64;
  mask.words.assign(size_t(mask.wordsPerRow) * size_t(mask.height), 0);
  const int left = image.frameLeft(frame), top = image.frameTop(frame);
  for (int y = 0; y < mask.height; ++y) {
    const uint8_t* row = image.rgba.data() + (size_t(top + y) * image.width + left) * 4;
    uint64_t* words = mask.words.data() + size_t(y) * mask.wordsPerRow;
    for (int x = 0; x < mask.width; ++x)
      if (row[size_t(x) * 4 + 3] >= 128) words[x >> 6] |= uint64_t(1) << (x & 63);
  }
  return mask;
}

}  // namespace

int Image::frameLeft(int frame) const {
  int columns = std::max(1, width / std::max(1, frameWidth));
  return ((firstFrame + frame) % columns) * frameWidth;
}

int Image::frameTop(int frame) const {
  int columns = std::max(1, width / std::max(1, frameWidth));
  return ((firstFrame + frame) / columns) * frameHeight;
}

int addImage(const std::string& name, std::vector<uint8_t> rgba, int width, int height,
             int flags, int frameWidth, int frameHeight, int firstFrame, int frameCount) {
  if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) return 0;
  if (frameWidth <= 0 && frameHeight <= 0) {
    frameWidth = width;
    frameHeight = height;
  }
  if (frameWidth <= 0 || frameHeight <= 0 || frameWidth > width || frameHeight > height ||
      firstFrame < 0 || frameCount < 1)
    return 0;
  const int columns = width / frameWidth, rows = height / frameHeight;
  if (int64_t(firstFrame) + frameCount > int64_t(columns) * rows) return 0;

  ImageStore& s = store();
  auto image = std::make_unique<Image>();
  image->path = name;
  image->flags = flags;
  image->width = width;
  image->height = height;
  image->frameWidth = frameWidth;
  image->frameHeight = frameHeight;
  image->frameCount = frameCount;
  image->firstFrame = firstFrame;
  if (s.autoMidHandle) {
    image->handleX = float(frameWidth) / 2.0f;
    image->handleY = float(frameHeight) / 2.0f;
  }
  if (flags & kImageMasked) {
    for (size_t i = 0; i < rgba.size(); i += 4)
      if (rgba[i] == s.maskRed && rgba[i + 1] == s.maskGreen && rgba[i + 2] == s.maskBlue)
        rgba[i + 3] = 0;
  }
  bleedTransparentColour(rgba, width, height, frameWidth, frameHeight);
  image->rgba = std::move(rgba);
  image->masks.reserve(size_t(frameCount));
  for (int f = 0; f < frameCount; ++f) image->masks.push_back(buildMask(*image, f));
  image->version = s.nextVersion++;
  // Unique for the program's life, also while the handles are set aside.
  image->firstHandle = s.handlesMade + 1;
  s.images.push_back(std::move(image));
  return addHandle(s, uint32_t(s.images.size() - 1));
}

void clearImages() {
  ImageStore& s = store();
  s.images.clear();
  s.byHandle.clear();
  detail::pictureOfHandle.clear();
  s.handlesMade = 0;
  s.loaded.clear();
  s.lastError.clear();
}

ImageHandles setAsideImageHandles() {
  ImageStore& s = store();
  ImageHandles kept{std::move(s.byHandle), std::move(detail::pictureOfHandle)};
  s.byHandle.clear();
  detail::pictureOfHandle.clear();
  return kept;
}

void restoreImageHandles(ImageHandles handles) {
  ImageStore& s = store();
  s.byHandle = std::move(handles.pictureIndex);
  detail::pictureOfHandle = std::move(handles.pictures);
}

int imageCount() { return int(store().images.size()); }

void setImageMaskColor(int red, int green, int blue) {
  ImageStore& s = store();
  s.maskRed = clampByte(red);
  s.maskGreen = clampByte(green);
  s.maskBlue = clampByte(blue);
}

void setImageAutoMidHandle(bool on) { store().autoMidHandle = on; }

// The game's image functions ---------------------------------------------------

namespace {

struct DecodedPicture {
  bool ok = false;
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
};

Ahead<DecodedPicture>& picturesAhead() {
  static Ahead<DecodedPicture> ahead;
  return ahead;
}

}  // namespace

void startPicturePrefetch() {
  picturesAhead().start(filesUnder("gfx", {".png"}), [](const std::string& path) {
    DecodedPicture picture;
    picture.ok = decodePng(path, picture.rgba, picture.width, picture.height);
    return picture;
  });
}

void stopPicturePrefetch() { picturesAhead().stop(); }

std::vector<std::string> damagedPictures() {
  if (auto bad = picturesAhead().badResults([](const DecodedPicture& p) { return !p.ok; }))
    return *bad;
  // Without the prefetch (or once it is over), each picture is decoded here.
  std::vector<std::string> bad;
  for (const std::string& path : filesUnder("gfx", {".png"})) {
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    if (!decodePng(path, rgba, width, height)) bad.push_back(path);
  }
  return bad;
}

int loadAnimImage(const std::string& path, int frameWidth, int frameHeight, int firstFrame,
                  int frameCount, int flags) {
  timingPhase("pictures (and level)");
  ImageStore& s = store();
  const uint32_t mask = uint32_t(s.maskRed) << 16 | uint32_t(s.maskGreen) << 8 | s.maskBlue;
  LoadKey key{path, flags, frameWidth, frameHeight, firstFrame, frameCount, mask, s.autoMidHandle};
  if (const auto it = s.loaded.find(key); it != s.loaded.end()) {
    return addHandle(s, it->second);
  }
  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  int handle = 0;
  bool decoded = false;
  if (std::optional<DecodedPicture> ahead = picturesAhead().take(path)) {
    decoded = ahead->ok;
    rgba = std::move(ahead->rgba);
    width = ahead->width;
    height = ahead->height;
  } else {
    decoded = decodePng(path, rgba, width, height);
  }
  if (decoded)
    handle = addImage(path, std::move(rgba), width, height, flags, frameWidth, frameHeight,
                      firstFrame, frameCount);
  if (handle == 0) {
    s.lastError = path;
  } else {
    s.loaded.emplace(std::move(key), s.byHandle[size_t(handle) - 1]);
  }
  return handle;
}

int loadImage(const std::string& path, int flags) {
  return loadAnimImage(path, 0, 0, 0, 1, flags);
}

void setMaskColor(int red, int green, int blue) { setImageMaskColor(red, green, blue); }
void setAutoMidHandle(int on) { setImageAutoMidHandle(on != 0); }

int imageWidth(int image) {
  const Image* img = findImage(image);
  return img ? img->frameWidth : 0;
}

int imageHeight(int image) {
  const Image* img = findImage(image);
  return img ? img->frameHeight : 0;
}

const std::string& lastImageError() { return store().lastError; }

}  // namespace bf
