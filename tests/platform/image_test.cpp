// PNG decoding of every colour type and depth, failure on bad files, and the
// image store: mask colour, colour bleeding, handles, frames and pixel masks.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>

#include "platform/image.h"
#include "platform/platform.h"
#include "png_fixtures.h"

namespace bf {
namespace {

using test::encodePng;
using test::PngLayout;
using test::writeTempFile;

struct DecodeCase {
  const char* name;
  int colorType;
  int bitDepth;
  bool interlaced;
  bool transparent;  // with a tRNS chunk
};

uint8_t toByte(uint16_t v, int depth) {
  if (depth == 16) return uint8_t(std::lround(v / 257.0));
  return uint8_t(v * 255 / ((1 << depth) - 1));
}

// A 7x5 picture with varied samples; pixel 0 carries the tRNS colour.
PngLayout makeSpec(const DecodeCase& c) {
  PngLayout layout;
  layout.width = 7;
  layout.height = 5;
  layout.colorType = c.colorType;
  layout.bitDepth = c.bitDepth;
  layout.interlaced = c.interlaced;
  const int channels = c.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : c.colorType == PNG_COLOR_TYPE_RGB      ? 3
                       : c.colorType == PNG_COLOR_TYPE_RGBA     ? 4
                                                                : 1;
  const int maxValue = (1 << c.bitDepth) - 1;
  const int entries = c.colorType == PNG_COLOR_TYPE_PALETTE ? std::min(maxValue + 1, 6) : 0;
  uint32_t seed = 12345;
  for (int i = 0; i < layout.width * layout.height * channels; ++i) {
    seed = seed * 1103515245u + 12345u;
    uint32_t r = seed >> 8;
    layout.samples.push_back(uint16_t(entries ? r % uint32_t(entries) : r % uint32_t(maxValue + 1)));
  }
  for (int e = 0; e < entries; ++e)
    layout.palette.insert(layout.palette.end(), {uint8_t(40 * e), uint8_t(255 - 30 * e), uint8_t(e * e)});
  if (c.transparent) {
    if (entries) {
      layout.transparent = {0, 100, 255};  // entries past the list stay opaque
    } else {
      layout.transparent.assign(layout.samples.begin(), layout.samples.begin() + channels);
    }
  }
  return layout;
}

std::vector<uint8_t> expectedRgba(const PngLayout& s) {
  std::vector<uint8_t> out;
  const int channels = s.colorType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                       : s.colorType == PNG_COLOR_TYPE_RGB      ? 3
                       : s.colorType == PNG_COLOR_TYPE_RGBA     ? 4
                                                                : 1;
  for (int i = 0; i < s.width * s.height; ++i) {
    const uint16_t* p = &s.samples[size_t(i * channels)];
    uint8_t r, g, b, a = 255;
    if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
      r = s.palette[p[0] * 3u];
      g = s.palette[p[0] * 3u + 1];
      b = s.palette[p[0] * 3u + 2];
      if (p[0] < s.transparent.size()) a = uint8_t(s.transparent[p[0]]);
    } else if (channels <= 2) {
      r = g = b = toByte(p[0], s.bitDepth);
      if (channels == 2) a = toByte(p[1], s.bitDepth);
      if (s.transparent.size() == 1 && p[0] == s.transparent[0]) a = 0;
    } else {
      r = toByte(p[0], s.bitDepth);
      g = toByte(p[1], s.bitDepth);
      b = toByte(p[2], s.bitDepth);
      if (channels == 4) a = toByte(p[3], s.bitDepth);
      if (s.transparent.size() == 3 && p[0] == s.transparent[0] && p[1] == s.transparent[1] &&
          p[2] == s.transparent[2])
        a = 0;
    }
    out.insert(out.end(), {r, g, b, a});
  }
  return out;
}

TEST(DecodePng, EveryColourTypeAndDepthBecomesStraightRgba8) {
  const DecodeCase cases[] = {
      {"gray1", PNG_COLOR_TYPE_GRAY, 1, false, false},
      {"gray2", PNG_COLOR_TYPE_GRAY, 2, false, false},
      {"gray4", PNG_COLOR_TYPE_GRAY, 4, false, false},
      {"gray8", PNG_COLOR_TYPE_GRAY, 8, false, false},
      {"gray16", PNG_COLOR_TYPE_GRAY, 16, false, false},
      {"gray2_trns", PNG_COLOR_TYPE_GRAY, 2, false, true},
      {"gray8_trns", PNG_COLOR_TYPE_GRAY, 8, false, true},
      {"gray16_trns", PNG_COLOR_TYPE_GRAY, 16, false, true},
      {"gray_alpha8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false},
      {"gray_alpha16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
      {"rgb8", PNG_COLOR_TYPE_RGB, 8, false, false},
      {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
      {"rgb8_trns", PNG_COLOR_TYPE_RGB, 8, false, true},
      {"rgb16_trns", PNG_COLOR_TYPE_RGB, 16, false, true},
      {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, false},
      {"rgba16", PNG_COLOR_TYPE_RGBA, 16, false, false},
      {"palette1", PNG_COLOR_TYPE_PALETTE, 1, false, false},
      {"palette2", PNG_COLOR_TYPE_PALETTE, 2, false, false},
      {"palette4_trns", PNG_COLOR_TYPE_PALETTE, 4, false, true},
      {"palette8_trns", PNG_COLOR_TYPE_PALETTE, 8, false, true},
      {"gray1_interlaced", PNG_COLOR_TYPE_GRAY, 1, true, false},
      {"palette4_interlaced", PNG_COLOR_TYPE_PALETTE, 4, true, true},
      {"rgba8_interlaced", PNG_COLOR_TYPE_RGBA, 8, true, false},
      {"rgb16_interlaced", PNG_COLOR_TYPE_RGB, 16, true, false},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PngLayout layout = makeSpec(c);
    std::vector<uint8_t> file = encodePng(layout);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(decodePngMemory(file.data(), file.size(), rgba, w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(rgba, expectedRgba(layout));
    // The file path gives the same pixels as memory.
    std::vector<uint8_t> fromFile;
    ASSERT_TRUE(decodePng(writeTempFile(std::string(c.name) + ".png", file), fromFile, w, h));
    EXPECT_EQ(fromFile, rgba);
  }
}

TEST(DecodePng, BadInputFailsCleanly) {
  PngLayout layout = makeSpec({"rgba", PNG_COLOR_TYPE_RGBA, 8, true, false});
  const std::vector<uint8_t> good = encodePng(layout);
  std::vector<uint8_t> rgba{1, 2, 3};
  int w = 5, h = 5;

  // Every truncation of a valid file fails and leaves the outputs empty.
  for (size_t length = 0; length < good.size(); ++length) {
    rgba = {1, 2, 3};
    ASSERT_FALSE(decodePngMemory(good.data(), length, rgba, w, h)) << length;
    ASSERT_TRUE(rgba.empty());
    ASSERT_EQ(w, 0);
  }
  // A flipped byte in the image data breaks a CRC or the zlib stream.
  std::vector<uint8_t> corrupt = good;
  corrupt[corrupt.size() - 20] ^= 0x5a;
  EXPECT_FALSE(decodePngMemory(corrupt.data(), corrupt.size(), rgba, w, h));
  EXPECT_FALSE(decodePng(writeTempFile("corrupt.png", corrupt), rgba, w, h));
  EXPECT_FALSE(decodePng(writeTempFile("half.png", {good.begin(), good.begin() + 60}), rgba, w, h));
  EXPECT_FALSE(decodePng(writeTempFile("empty.png", {}), rgba, w, h));
  EXPECT_FALSE(decodePng(writeTempFile("text.png", {'h', 'e', 'l', 'l', 'o'}), rgba, w, h));
  EXPECT_FALSE(decodePng("/nonexistent/brickfall/none.png", rgba, w, h));
  EXPECT_TRUE(rgba.empty());
  EXPECT_FALSE(decodePngMemory(nullptr, 0, rgba, w, h));
}

// A picture of `width` x `height` one-bit gray pixels, all set.
std::vector<uint8_t> grayPicture(int width, int height) {
  PngLayout layout;
  layout.width = width;
  layout.height = height;
  layout.colorType = PNG_COLOR_TYPE_GRAY;
  layout.bitDepth = 1;
  layout.samples.assign(size_t(width) * size_t(height), 1);
  return encodePng(layout);
}

TEST(DecodePng, PicturesAreAtMost4096OnASide) {
  struct Case {
    int width, height;
    bool accepted;
  };
  for (const Case& c : {Case{4096, 2, true}, Case{2, 4096, true}, Case{4097, 1, false},
                        Case{1, 4097, false}, Case{9000, 1, false}}) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const std::vector<uint8_t> file = grayPicture(c.width, c.height);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_EQ(decodePngMemory(file.data(), file.size(), rgba, w, h), c.accepted);
    EXPECT_EQ(rgba.size(), c.accepted ? size_t(c.width) * c.height * 4 : 0u);
  }
}

// A PNG chunk: length, type, data, CRC.
void appendChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  auto be32 = [&](uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
  };
  be32(uint32_t(data.size()));
  const size_t typeAt = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  uint32_t crc = 0xffffffffu;
  for (size_t i = typeAt; i < out.size(); ++i) {
    crc ^= out[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  be32(~crc);
}

// A file of about a hundred bytes whose header declares 8192x8192 pixels must
// be refused before the decoder reserves the 256 MB such a picture would take.
TEST(DecodePng, ATinyFileDeclaringAHugePictureAllocatesNothingLarge) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  appendChunk(file, "IHDR", {0, 0, 0x20, 0, 0, 0, 0x20, 0, 1, PNG_COLOR_TYPE_GRAY, 0, 0, 0});
  // A zlib stream with one stored block of 64 zero bytes (the first rows).
  std::vector<uint8_t> packed = {0x78, 0x01, 0x01, 64, 0, 0xff - 64, 0xff};
  packed.insert(packed.end(), 64, 0);
  packed.insert(packed.end(), {0x00, 0x40, 0x00, 0x01});  // Adler-32 of 64 zeros
  appendChunk(file, "IDAT", packed);
  appendChunk(file, "IEND", {});
  ASSERT_LT(file.size(), 160u);

  // Measured in a child process, whose peak resident size starts near ours.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    const bool decoded = decodePngMemory(file.data(), file.size(), rgba, w, h);
    getrusage(RUSAGE_SELF, &after);
    const long grownMb = (after.ru_maxrss - before.ru_maxrss) / 1024;
    _exit(decoded ? 2 : grownMb > 32 ? 3 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "the picture was decoded";
  EXPECT_NE(WEXITSTATUS(status), 3) << "the refusal came after a large allocation";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WritePng, RoundTripsAndReportsFailure) {
  std::vector<uint8_t> pixels;
  for (int i = 0; i < 5 * 3; ++i) pixels.insert(pixels.end(), {uint8_t(i * 17), 3, uint8_t(255 - i), uint8_t(i * 9)});
  std::string path = writeTempFile("written.png", {});
  ASSERT_TRUE(writePng(path, pixels.data(), 5, 3));
  std::vector<uint8_t> back;
  int w = 0, h = 0;
  ASSERT_TRUE(decodePng(path, back, w, h));
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 3);
  EXPECT_EQ(back, pixels);
  EXPECT_FALSE(writePng("/nonexistent/brickfall/out.png", pixels.data(), 5, 3));
  EXPECT_FALSE(writePng(path, pixels.data(), 0, 3));
}

// The image store --------------------------------------------------------------

class ImageStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clearImages();
    setImageMaskColor(0, 0, 0);
    setImageAutoMidHandle(false);
  }
  void TearDown() override { SetUp(); }

  // Writes RGBA rows as a PNG file and returns its path.
  static std::string pictureFile(const std::string& name, const std::vector<uint8_t>& rgba,
                                 int width, int height) {
    std::string path = writeTempFile(name, {});
    EXPECT_TRUE(writePng(path, rgba.data(), width, height));
    return path;
  }
  static const uint8_t* pixel(const Image& image, int x, int y) {
    return &image.rgba[(size_t(y) * image.width + x) * 4];
  }
};

// 6x4: a magenta frame around a 2-pixel-high band of red (left) and blue (right).
std::vector<uint8_t> framedBand() {
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      bool inside = y >= 1 && y <= 2 && x >= 1 && x <= 4;
      if (!inside) rgba.insert(rgba.end(), {255, 0, 255, 255});
      else if (x <= 2) rgba.insert(rgba.end(), {200, 0, 0, 255});
      else rgba.insert(rgba.end(), {0, 0, 200, 255});
    }
  return rgba;
}

TEST_F(ImageStoreTest, MaskColourClearsAlphaAndBleedsNeighbourColour) {
  std::string path = pictureFile("band.png", framedBand(), 6, 4);
  setMaskColor(255, 0, 255);
  int masked = loadImage(path, kImageMasked);
  int unmasked = loadImage(path, kImageFiltered);
  ASSERT_GT(masked, 0);
  ASSERT_EQ(unmasked, masked + 1);

  const Image& m = *findImage(masked);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t* p = pixel(m, x, y);
      bool inside = y >= 1 && y <= 2 && x >= 1 && x <= 4;
      EXPECT_EQ(p[3], inside ? 255 : 0) << x << "," << y;
      // No transparent pixel keeps the magenta of the mask colour.
      EXPECT_FALSE(p[0] == 255 && p[2] == 255) << x << "," << y;
    }
  // Edge pixels take the colour of the solid pixels beside them.
  EXPECT_EQ(pixel(m, 0, 1)[0], 200);
  EXPECT_EQ(pixel(m, 0, 1)[2], 0);
  EXPECT_EQ(pixel(m, 5, 2)[2], 200);
  EXPECT_EQ(pixel(m, 5, 2)[0], 0);
  // A corner between red and blue averages them.
  EXPECT_EQ(pixel(m, 2, 0)[0], pixel(m, 3, 0)[2]);

  // Without the mask flag every pixel keeps its own colour and alpha.
  const Image& u = *findImage(unmasked);
  EXPECT_EQ(u.rgba, framedBand());
  EXPECT_EQ(u.flags, kImageFiltered);
}

TEST_F(ImageStoreTest, BleedingReachesFarPixelsAndStaysInsideItsFrame) {
  // 20x4 in two 10x4 frames: frame 0 has one green pixel at (0, 0); frame 1 is
  // all mask colour.
  std::vector<uint8_t> rgba;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x)
      rgba.insert(rgba.end(), x == 0 && y == 0 ? std::initializer_list<uint8_t>{0, 180, 0, 255}
                                               : std::initializer_list<uint8_t>{9, 9, 9, 255});
  setMaskColor(9, 9, 9);
  int h = addImage("frames", rgba, 20, 4, kImageMasked, 10, 4, 0, 2);
  ASSERT_GT(h, 0);
  const Image& image = *findImage(h);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint8_t* p = pixel(image, x, y);
      uint8_t green = x < 10 ? 180 : 0;
      EXPECT_EQ(p[0], 0);
      EXPECT_EQ(p[1], green) << x << "," << y;
      EXPECT_EQ(p[2], 0);
    }
}

TEST_F(ImageStoreTest, HandlesSizesAndMidHandle) {
  std::vector<uint8_t> rgba(13 * 7 * 4, 255);
  int plain = addImage("plain", rgba, 13, 7, 0);
  setAutoMidHandle(1);
  int centred = addImage("centred", rgba, 13, 7, 0);
  int cells = addImage("cells", std::vector<uint8_t>(40 * 30 * 4, 255), 40, 30, 0, 10, 15, 0, 8);
  setAutoMidHandle(0);
  ASSERT_EQ(plain, 1);
  EXPECT_EQ(imageCount(), 3);
  EXPECT_EQ(findImage(plain)->handleX, 0.0f);
  EXPECT_EQ(findImage(plain)->handleY, 0.0f);
  EXPECT_EQ(findImage(centred)->handleX, 6.5f);
  EXPECT_EQ(findImage(centred)->handleY, 3.5f);
  EXPECT_EQ(findImage(cells)->handleX, 5.0f);
  EXPECT_EQ(findImage(cells)->handleY, 7.5f);
  EXPECT_EQ(imageWidth(cells), 10);
  EXPECT_EQ(imageHeight(cells), 15);
  EXPECT_EQ(imageWidth(centred), 13);
  EXPECT_EQ(imageWidth(0), 0);
  EXPECT_EQ(imageHeight(99), 0);
  EXPECT_EQ(findImage(0), nullptr);
  EXPECT_EQ(findImage(-1), nullptr);
  EXPECT_EQ(findImage(4), nullptr);
  // A new image never looks like an older one to a renderer's cache.
  uint32_t oldVersion = findImage(plain)->version;
  clearImages();
  EXPECT_EQ(imageCount(), 0);
  EXPECT_EQ(addImage("again", rgba, 13, 7, 0), 1);
  EXPECT_NE(findImage(1)->version, oldVersion);
}

// A level start loads its brick looks again: each file is decoded and kept
// once, and every later load with the same settings names that picture under
// a new handle (handles count up as they always have: a game's state, which
// holds them, reads the same); a setting that changes the picture makes a
// picture of its own.
TEST_F(ImageStoreTest, LoadingAFileAgainNamesTheSamePictureUnlessASettingDiffers) {
  const std::string path = pictureFile("again.png", framedBand(), 6, 4);
  setMaskColor(255, 0, 255);
  const int first = loadImage(path);
  ASSERT_EQ(first, 1);
  const Image* picture = findImage(first);
  for (int level = 0; level < 1000; ++level) {
    const int again = loadImage(path);
    ASSERT_EQ(again, first + 1 + level);
    ASSERT_EQ(findImage(again), picture);
  }
  EXPECT_EQ(imageCount(), 1);
  EXPECT_EQ(picture->firstHandle, first);

  struct Case {
    const char* what;
    std::function<int()> load;
  };
  const Case differing[] = {
      {"flags", [&] { return loadImage(path, kImageMasked); }},
      {"frames", [&] { return loadAnimImage(path, 3, 4, 0, 2); }},
      {"first frame", [&] { return loadAnimImage(path, 3, 4, 1, 1); }},
      {"mask colour", [&] { setMaskColor(0, 0, 0); const int h = loadImage(path); setMaskColor(255, 0, 255); return h; }},
      {"handle rule", [&] { setAutoMidHandle(1); const int h = loadImage(path); setAutoMidHandle(0); return h; }},
  };
  std::set<const Image*> pictures{picture};
  for (const Case& c : differing) {
    const Image* made = findImage(c.load());
    ASSERT_NE(made, nullptr) << c.what;
    EXPECT_TRUE(pictures.insert(made).second) << c.what << " shares a picture";
    EXPECT_EQ(findImage(c.load()), made) << c.what << " loaded twice";
  }
  EXPECT_EQ(imageCount(), 6);
  // The mask colour was applied to the first picture only where it was asked for.
  EXPECT_EQ(picture->rgba[3], 0);
  EXPECT_EQ(findImage(loadImage(path, kImageFiltered))->rgba[3], 255);

  // Clearing the store forgets the loads too: the next load decodes afresh.
  clearImages();
  EXPECT_EQ(loadImage(path), 1);
  EXPECT_EQ(imageCount(), 1);
}

TEST_F(ImageStoreTest, AFailedLoadIsTriedAgain) {
  const std::string path = ::testing::TempDir() + "brickfall_appears_later.png";
  std::remove(path.c_str());
  EXPECT_EQ(loadImage(path), 0);
  ASSERT_TRUE(writePng(path, framedBand().data(), 6, 4));
  EXPECT_GT(loadImage(path), 0);
  std::remove(path.c_str());
}

TEST_F(ImageStoreTest, FramesAreCellsLeftToRightTopToBottom) {
  // 3x2 cells of 4x2 pixels; cell k has k + 1 solid pixels in its top row.
  const int w = 12, h = 4;
  std::vector<uint8_t> rgba(size_t(w) * h * 4, 0);
  for (int cell = 0; cell < 6; ++cell)
    for (int i = 0; i <= cell && i < 4; ++i) {
      int x = (cell % 3) * 4 + i, y = (cell / 3) * 2 + (cell >= 4 ? 1 : 0);
      rgba[(size_t(y) * w + x) * 4 + 3] = 255;
    }
  std::string path = pictureFile("cells.png", rgba, w, h);
  int anim = loadAnimImage(path, 4, 2, 1, 5, 0);
  ASSERT_GT(anim, 0);
  const Image& image = *findImage(anim);
  ASSERT_EQ(image.frameCount, 5);
  ASSERT_EQ(image.masks.size(), 5u);
  for (int f = 0; f < 5; ++f) {
    int cell = f + 1, solid = 0;
    int row = cell >= 4 ? 1 : 0;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) solid += image.masks[size_t(f)].solid(x, y);
    EXPECT_EQ(solid, std::min(cell + 1, 4)) << "frame " << f;
    EXPECT_TRUE(image.masks[size_t(f)].solid(0, row)) << "frame " << f;
    EXPECT_EQ(image.frameLeft(f), (cell % 3) * 4);
    EXPECT_EQ(image.frameTop(f), (cell / 3) * 2);
  }
  // Frames that do not fit the picture fail, and the path is remembered.
  EXPECT_EQ(loadAnimImage(path, 4, 2, 2, 5, 0), 0);
  EXPECT_EQ(lastImageError(), path);
  EXPECT_EQ(loadAnimImage(path, 13, 2, 0, 1, 0), 0);
  EXPECT_EQ(addImage("bad", std::vector<uint8_t>(8, 0), 2, 2, 0), 0);
}

TEST_F(ImageStoreTest, MaskSolidFromAlpha128AcrossWordBoundaries) {
  // 70 pixels wide so a row spans two 64-bit words; alpha 127 and 128 alternate.
  const int w = 70, h = 2;
  std::vector<uint8_t> rgba(size_t(w) * h * 4, 50);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) rgba[(size_t(y) * w + x) * 4 + 3] = uint8_t((x + y) % 2 ? 128 : 127);
  int handle = addImage("alpha", rgba, w, h, 0);
  const PixelMask& mask = findImage(handle)->masks[0];
  EXPECT_EQ(mask.wordsPerRow, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(mask.solid(x, y), (x + y) % 2 == 1) << x << "," << y;
  EXPECT_FALSE(mask.solid(w, 0));
  EXPECT_FALSE(mask.solid(-1, 0));
}

TEST_F(ImageStoreTest, MissingFileGivesHandleZeroAndNamesThePath) {
  EXPECT_EQ(lastImageError(), "");
  std::string good = pictureFile("ok.png", std::vector<uint8_t>(4 * 4, 255), 2, 2);
  EXPECT_EQ(loadImage("/nonexistent/brickfall/gone.png"), 0);
  EXPECT_EQ(lastImageError(), "/nonexistent/brickfall/gone.png");
  EXPECT_EQ(loadImage(writeTempFile("junk.png", {1, 2, 3})), 0);
  EXPECT_GT(loadImage(good), 0);
  EXPECT_NE(lastImageError().find("junk.png"), std::string::npos);
  clearImages();
  EXPECT_EQ(lastImageError(), "");
}

}  // namespace
}  // namespace bf
