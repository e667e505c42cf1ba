// libFuzzer target: the image store behind loadImage and loadAnimImage. The
// input is a PNG file whose last eight bytes also choose the flags, mask
// colour, handle rule and frame layout (the decoder ignores bytes after the
// end chunk, so a plain PNG is a valid seed). A stored picture's frames and
// masks must lie inside it, and overlap tests on it must not read outside its
// masks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/image.h"
#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  const uint8_t* choice = data + size - 8;
  const int flags = choice[0] & 7;
  bf::setImageMaskColor(choice[1], choice[2], choice[1] ^ choice[2]);
  bf::setImageAutoMidHandle(choice[0] & 8);
  const int frameWidth = choice[3] % 64;
  const int frameHeight = choice[4] % 64;
  const int firstFrame = choice[5] % 8;
  const int frameCount = choice[6] % 16;
  const float rotation = float(choice[7]) * 1.5f;

  std::vector<uint8_t> rgba;
  int width = 0, height = 0;
  if (!bf::decodePngMemory(data, size, rgba, width, height)) return 0;
  const int handle = bf::addImage("fuzz", std::move(rgba), width, height, flags, frameWidth,
                                  frameHeight, firstFrame, frameCount);
  if (const bf::Image* image = bf::findImage(handle)) {
    if (image->frameCount < 1 || image->masks.size() != size_t(image->frameCount)) std::abort();
    for (int frame = 0; frame < image->frameCount; ++frame) {
      if (image->frameLeft(frame) < 0 || image->frameTop(frame) < 0 ||
          image->frameLeft(frame) + image->frameWidth > image->width ||
          image->frameTop(frame) + image->frameHeight > image->height)
        std::abort();
      bf::imagesOverlap(handle, 10, 10, frame, rotation, 1.0f, 1.0f, handle, 12, 11,
                        image->frameCount - 1 - frame, 0.0f, 0.5f, 2.0f);
    }
  }
  bf::clearImages();
  return 0;
}
