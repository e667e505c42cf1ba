// PNG reading and writing with libpng's classic interface. Every colour type
// and bit depth comes out as straight RGBA8; every failure comes out as false.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/bounded_read.h"
#include "platform/image.h"
#include "platform/safe_file.h"

namespace bf {
namespace {

// Largest picture we accept, and the most one ancillary chunk may allocate.
constexpr png_uint_32 kMaxSide = 4096;
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
// Largest picture file read (a 4096-pixel square stored without compression fits).
constexpr size_t kMaxPngFileBytes = size_t(80) << 20;

// libpng reports errors here; we jump back to the caller's setjmp, silently.
[[noreturn]] void onPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void onPngWarning(png_structp, png_const_charp) {}

struct MemorySource {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* src = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (count > src->size - src->pos) png_error(png, "truncated");
  std::memcpy(out, src->data + src->pos, count);
  src->pos += count;
}

// The decoder's C++ objects live in the caller, so a longjmp out of libpng
// never skips a destructor.
struct DecodeState {
  std::vector<uint8_t>* rgba;
  std::vector<png_bytep>* rows;
  int width = 0;
  int height = 0;
};

// Sets up the transforms to RGBA8 and reads the whole picture. Returns false
// on any libpng error. `setup` connects the input (file or memory).
template <typename Setup>
bool runDecode(png_structp png, png_infop info, DecodeState& state, Setup setup) {
  if (setjmp(png_jmpbuf(png))) return false;
  setup(png);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_read_info(png, info);

  png_uint_32 width = 0, height = 0;
  int bitDepth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr,
               nullptr);
  // Palette to RGB, gray below 8 bits to 8, tRNS to an alpha channel.
  png_set_expand(png);
  if (bitDepth == 16) png_set_scale_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    png_set_gray_to_rgb(png);
  if (!(colorType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
    png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "not RGBA8");

  state.rgba->resize(size_t(width) * height * 4);
  state.rows->resize(height);
  for (png_uint_32 y = 0; y < height; ++y)
    (*state.rows)[y] = state.rgba->data() + size_t(y) * width * 4;
  png_read_image(png, state.rows->data());
  png_read_end(png, nullptr);
  state.width = int(width);
  state.height = int(height);
  return true;
}

template <typename Setup>
bool decode(Setup setup, std::vector<uint8_t>& rgba, int& width, int& height) {
  rgba.clear();
  width = height = 0;
  png_structp png =
      png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  std::vector<png_bytep> rows;
  DecodeState state{&rgba, &rows};
  bool ok = runDecode(png, info, state, setup);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) {
    rgba.clear();
    rgba.shrink_to_fit();
    return false;
  }
  width = state.width;
  height = state.height;
  return true;
}

bool hasPngSignature(const uint8_t* bytes, size_t size) {
  return size >= 8 && png_sig_cmp(bytes, 0, 8) == 0;
}

}  // namespace

bool decodePngMemory(const uint8_t* data, size_t size, std::vector<uint8_t>& rgba, int& width,
                     int& height) {
  rgba.clear();
  width = height = 0;
  if (!data || !hasPngSignature(data, size)) return false;
  MemorySource source{data, size, 0};
  return decode([&](png_structp png) { png_set_read_fn(png, &source, readFromMemory); }, rgba,
                width, height);
}

bool decodePng(const std::string& path, std::vector<uint8_t>& rgba, int& width, int& height) {
  rgba.clear();
  width = height = 0;
  std::vector<char> bytes;
  std::string why;
  if (!readFileBounded(path, kMaxPngFileBytes, bytes, why)) return false;
  return decodePngMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), rgba, width,
                         height);
}

namespace {

bool runEncode(png_structp png, png_infop info, std::FILE* file, png_bytepp rows, int width,
               int height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGBA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool writePng(const std::string& path, const uint8_t* rgba, int width, int height) {
  if (!rgba || width <= 0 || height <= 0 || png_uint_32(width) > PNG_UINT_31_MAX ||
      png_uint_32(height) > PNG_UINT_31_MAX)
    return false;
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y)
    rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);

  // The picture goes to a temporary file that replaces the target only once
  // it is complete, so a failure never costs what was there before.
  return writeFileSafely(path, [&](std::FILE* file) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool ok = info && runEncode(png, info, file, rows.data(), width, height);
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    return ok;
  });
}

}  // namespace bf
