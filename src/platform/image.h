// Decoded pictures: RGBA8 pixels, frames, handles and the CPU pixel masks that
// imagesOverlap tests. The image store owns every picture loaded since start.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bf {

// One frame's solid pixels (alpha >= 128), one bit each, rows padded to whole
// 64-bit words; bit (x & 63) of words[y * wordsPerRow + x / 64] is pixel (x, y).
struct PixelMask {
  int width = 0;
  int height = 0;
  int wordsPerRow = 0;
  std::vector<uint64_t> words;
  bool solid(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    return (words[size_t(y) * size_t(wordsPerRow) + size_t(x >> 6)] >> (x & 63)) & 1u;
  }
};

struct Image {
  std::string path;
  int flags = 0;
  int width = 0, height = 0;            // whole picture
  int frameWidth = 0, frameHeight = 0;  // one frame
  int frameCount = 1;
  int firstFrame = 0;                   // cell of frame 0, counted left to right, top to bottom
  float handleX = 0.0f, handleY = 0.0f;  // within a frame
  // Straight (not premultiplied) RGBA8, row-major, top row first. Masked pixels
  // have alpha 0, and every fully transparent pixel carries the colour of its
  // nearest solid neighbours so that filtering shows no dark fringe.
  std::vector<uint8_t> rgba;
  std::vector<PixelMask> masks;  // one per frame
  // Bumped when the pixels change, so a renderer knows to upload again. Unique
  // across all images ever made, so a reused handle never looks unchanged.
  uint32_t version = 1;
  // The handle the picture was first stored under; a file loaded again gets a
  // new handle naming this same picture, so caches key on this one.
  int firstHandle = 0;

  // Pixel (x, y) of frame `frame` in whole-picture coordinates.
  int frameLeft(int frame) const;
  int frameTop(int frame) const;
};

// Decodes a PNG of any colour type and bit depth into RGBA8 (libpng). Returns
// false (and leaves `out` empty) when the file is missing, corrupt or too large.
// Decodes every picture under gfx/ (of the current folder) on a thread of its
// own, so that the start-up's loads find them ready; stop (at the first frame
// shown) frees what no load took.
void startPicturePrefetch();
void stopPicturePrefetch();
// Every picture under gfx/ that cannot be decoded (waiting for the prefetch
// when it runs, decoding each otherwise), so a damaged data folder is found
// before play rather than when a level first shows the picture.
std::vector<std::string> damagedPictures();

bool decodePng(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height);
bool decodePngMemory(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width,
                     int& height);
// Writes RGBA8 rows as a PNG. False on any failure.
bool writePng(const std::string& path, const uint8_t* rgba, int width, int height);

// Image store ------------------------------------------------------------------

// Builds an Image from RGBA8 pixels with the given flags, mask colour and
// handle rule, and returns its new handle (> 0); 0 when the pixels do not
// match the size or the frames do not lie inside the picture.
int addImage(const std::string& name, std::vector<uint8_t> rgba, int width, int height,
             int flags, int frameWidth = 0, int frameHeight = 0, int firstFrame = 0,
             int frameCount = 1);
namespace detail {
// The picture each handle names (handle h at h - 1), kept by the store.
inline constinit std::vector<const Image*> pictureOfHandle;
}  // namespace detail
// nullptr for 0 or an unknown handle. Inline: every picture drawn is looked up.
inline const Image* findImage(int handle) {
  const std::vector<const Image*>& pictures = detail::pictureOfHandle;
  if (handle <= 0 || size_t(handle) > pictures.size()) return nullptr;
  return pictures[size_t(handle) - 1];
}
void clearImages();
// Sets the handles aside: the pictures stay held, and the next load numbers its
// handle 1 again, as in a fresh program (a game watched in the middle of
// another reads the handles its recording read). Handing them back drops the
// handles made meanwhile.
struct ImageHandles {
  std::vector<uint32_t> pictureIndex;
  std::vector<const Image*> pictures;
};
ImageHandles setAsideImageHandles();
void restoreImageHandles(ImageHandles handles);
int imageCount();  // pictures held (a file loaded again counts once)

void setImageMaskColor(int red, int green, int blue);
void setImageAutoMidHandle(bool on);

}  // namespace bf
