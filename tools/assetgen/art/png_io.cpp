/*
 * Moves pictures between memory and PNG files through libpng's simplified API, in both directions
 * as tightly packed RGBA8 rows, top row first, matching the layout of Picture.
 */
#include "art/png_io.h"

#include <png.h>

#include <cstdio>
#include <filesystem>

namespace assetgen {

bool savePng(const std::string& path, const Picture& picture) {
  std::error_code ec;
  // A failure here is left to surface as a failed write below; a bare file name, which has no
  // parent folder, can still be written.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(picture.width);
  image.height = png_uint_32(picture.height);
  image.format = PNG_FORMAT_RGBA;
  if (!png_image_write_to_file(&image, path.c_str(), 0, picture.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "assetgen: cannot write %s: %s\n", path.c_str(), image.message);
    return false;
  }
  return true;
}

bool loadPng(const std::string& path, Picture& picture) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    std::fprintf(stderr, "assetgen: cannot read %s: %s\n", path.c_str(), image.message);
    return false;
  }
  image.format = PNG_FORMAT_RGBA;
  // The picture is resized and zeroed before the pixels are decoded, so after a failed decode its
  // old contents are gone and callers must not use it.
  picture.width = int(image.width);
  picture.height = int(image.height);
  picture.rgba.assign(PNG_IMAGE_SIZE(image), 0);
  if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
    std::fprintf(stderr, "assetgen: cannot decode %s: %s\n", path.c_str(), image.message);
    png_image_free(&image);
    return false;
  }
  return true;
}

}  // namespace assetgen
