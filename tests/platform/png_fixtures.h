// Test pictures: PNG files of any colour type, bit depth and interlacing,
// written with libpng from raw sample values, and a few shape makers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bf::test {

struct PngLayout {
  int width = 1, height = 1;
  int colorType = 0;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  bool interlaced = false;
  // Raw samples, row-major, channels interleaved (palette: one index per pixel).
  std::vector<uint16_t> samples;
  std::vector<uint8_t> palette;  // RGB triples
  // tRNS: alpha per palette entry, or one gray value / one RGB triple.
  std::vector<uint16_t> transparent;
};

// The PNG file for `layout`, in memory.
std::vector<uint8_t> encodePng(const PngLayout& layout);
// Writes bytes to a fresh file under the test temp folder; returns its path.
std::string writeTempFile(const std::string& name, const std::vector<uint8_t>& bytes);

// RGBA8 pictures for overlap tests: opaque white on transparent black.
std::vector<uint8_t> discPixels(int size);                       // a round ball
std::vector<uint8_t> roundedRectPixels(int width, int height, int radius);
std::vector<uint8_t> pillPixels(int width, int height);          // fully rounded ends

}  // namespace bf::test
