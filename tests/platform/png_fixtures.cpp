/*
 * Makes pictures for the image tests without stored files. encodePng packs raw samples into rows,
 * hands libpng pointers to them and collects the encoded bytes in a vector, which writeTempFile
 * can put on disk for code that needs a path. The shape functions skip PNG and return RGBA pixels
 * directly, sharing one loop that tests pixel centres. A libpng error or a file that cannot be
 * opened is thrown as std::runtime_error.
 */
#include "png_fixtures.h"

#include <unistd.h>

#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace bf::test {
namespace {

// libpng calls this many times for one picture; the io pointer is the vector given to
// png_set_write_fn, and each piece goes at its end.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}
// Memory needs no flushing, but a null pointer would make libpng use its default, which treats the
// io pointer as a FILE.
void noFlush(png_structp) {}

int channelsOf(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
  }
}

// Packs raw samples into PNG row bytes (big-endian 16-bit, MSB-first sub-byte).
std::vector<std::vector<uint8_t>> packRows(const PngLayout& layout) {
  const int channels = channelsOf(layout.colorType);
  const size_t perRow = size_t(layout.width) * channels;
  std::vector<std::vector<uint8_t>> rows(size_t(layout.height));
  for (int y = 0; y < layout.height; ++y) {
    auto& row = rows[size_t(y)];
    // Rows round up to whole bytes: five 2-bit samples are 10 bits, so 2 bytes. The zero fill
    // matters because samples below 8 bits are ORed in.
    row.assign((perRow * layout.bitDepth + 7) / 8, 0);
    for (size_t i = 0; i < perRow; ++i) {
      // Samples run row by row with channels interleaved and no padding; at() throws if the layout
      // has too few.
      uint16_t v = layout.samples.at(size_t(y) * perRow + i);
      if (layout.bitDepth == 16) {
        row[i * 2] = uint8_t(v >> 8);
        row[i * 2 + 1] = uint8_t(v);
      } else if (layout.bitDepth == 8) {
        row[i] = uint8_t(v);
      } else {
        size_t bit = i * layout.bitDepth;
        // For 2-bit samples, i = 1 gives bit 2 and a shift of 4, so a sample of 3 sets 0x30. A
        // value too large for the bit depth would spill into the sample before it.
        row[bit / 8] |= uint8_t(v << (8 - layout.bitDepth - bit % 8));
      }
    }
  }
  return rows;
}

}  // namespace

std::vector<uint8_t> encodePng(const PngLayout& layout) {
  std::vector<uint8_t> out;
  auto rows = packRows(layout);
  std::vector<png_bytep> pointers;
  // These point into rows, which must stay unchanged until the image is written.
  for (auto& r : rows) pointers.push_back(r.data());
  std::vector<png_color> palette;
  // An incomplete last triple is dropped: 7 bytes give 2 colours.
  for (size_t i = 0; i + 2 < layout.palette.size(); i += 3)
    palette.push_back({layout.palette[i], layout.palette[i + 1], layout.palette[i + 2]});
  std::vector<png_byte> alphas;
  png_color_16 colour{};
  // What transparent means depends on the colour type: one alpha per palette entry, or else a
  // single gray or RGB colour to be treated as clear.
  if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
    for (uint16_t a : layout.transparent) alphas.push_back(png_byte(a));
  } else if (layout.transparent.size() == 1) {
    colour.gray = layout.transparent[0];
  } else if (layout.transparent.size() == 3) {
    colour.red = layout.transparent[0];
    colour.green = layout.transparent[1];
    colour.blue = layout.transparent[2];
  }

  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports errors by jumping back here. No object with a
  // destructor is created past this line, so the jump skips none.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not write the fixture");
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
               layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), int(palette.size()));
  if (!alphas.empty()) png_set_tRNS(png, info, alphas.data(), int(alphas.size()), nullptr);
  if (!layout.transparent.empty() && layout.colorType != PNG_COLOR_TYPE_PALETTE)
    png_set_tRNS(png, info, nullptr, 0, &colour);
  png_write_info(png, info);
  // Runs all Adam7 passes itself when the layout is interlaced, so full rows are enough.
  png_write_image(png, pointers.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string writeTempFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  auto dir = std::filesystem::temp_directory_path() /
             ("brickfall_image_tests-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string path = (dir / name).string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error("cannot write " + path);
  // An empty vector may have a null data pointer, so it is not passed on; the result is still an
  // empty file.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

namespace {

// Solid where the pixel centre is inside the shape.
template <typename Inside>
std::vector<uint8_t> shapePixels(int width, int height, Inside inside) {
  std::vector<uint8_t> rgba(size_t(width) * height * 4, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (inside(x + 0.5, y + 0.5)) {
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
  return rgba;
}

}  // namespace

// For size 12 the top row's centres lie 5.5 above the middle, which leaves columns 4 to 7 solid;
// the middle rows are solid throughout.
std::vector<uint8_t> discPixels(int size) {
  double r = size / 2.0;
  return shapePixels(size, size, [r](double x, double y) {
    return (x - r) * (x - r) + (y - r) * (y - r) <= r * r;
  });
}

// Clamping finds the nearest point of the rectangle inset by the radius, so only corners are
// rounded. The radius must be at most half of either side, or std::clamp gets its bounds reversed.
std::vector<uint8_t> roundedRectPixels(int width, int height, int radius) {
  return shapePixels(width, height, [=](double x, double y) {
    double cx = std::clamp(x, double(radius), double(width - radius));
    double cy = std::clamp(y, double(radius), double(height - radius));
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= double(radius) * radius;
  });
}

// Halving rounds down, so the radius always fits: 9 by 5 gives 2.
std::vector<uint8_t> pillPixels(int width, int height) {
  return roundedRectPixels(width, height, std::min(width, height) / 2);
}

}  // namespace bf::test
