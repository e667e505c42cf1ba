#include "platform/gl/texture_cache.h"

#include <algorithm>

#include "platform/image.h"
#include "platform/platform.h"

namespace bf {

namespace {

constexpr int kMaxTextureWidth = 4096;

uint8_t premultiply(uint8_t channel, uint8_t alpha) {
  return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

}  // namespace

void buildTexturePixels(const Image& image, std::vector<uint8_t>& out, TextureLayout& layout) {
  const int frames = std::max(1, image.frameCount);
  const int fw = image.frameWidth > 0 ? image.frameWidth : image.width;
  const int fh = image.frameHeight > 0 ? image.frameHeight : image.height;
  const bool whole = frames == 1 && fw == image.width && fh == image.height;
  layout.border = whole ? 0 : 1;
  layout.cellWidth = fw + 2 * layout.border;
  layout.cellHeight = fh + 2 * layout.border;
  layout.columns = std::clamp(kMaxTextureWidth / std::max(1, layout.cellWidth), 1, frames);
  const int rows = (frames + layout.columns - 1) / layout.columns;
  layout.width = layout.columns * layout.cellWidth;
  layout.height = rows * layout.cellHeight;
  out.assign(static_cast<size_t>(layout.width) * layout.height * 4, 0);
  if (fw <= 0 || fh <= 0) return;

  for (int f = 0; f < frames; ++f) {
    const int left = whole ? 0 : image.frameLeft(f);
    const int top = whole ? 0 : image.frameTop(f);
    const int cellX = (f % layout.columns) * layout.cellWidth;
    const int cellY = (f / layout.columns) * layout.cellHeight;
    // Every cell pixel copies the nearest frame pixel: the border repeats the edge.
    for (int y = 0; y < layout.cellHeight; ++y) {
      const int sy = top + std::clamp(y - layout.border, 0, fh - 1);
      for (int x = 0; x < layout.cellWidth; ++x) {
        const int sx = left + std::clamp(x - layout.border, 0, fw - 1);
        uint8_t* dst = &out[(static_cast<size_t>(cellY + y) * layout.width + cellX + x) * 4];
        if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
        const uint8_t* src = &image.rgba[(static_cast<size_t>(sy) * image.width + sx) * 4];
        dst[0] = premultiply(src[0], src[3]);
        dst[1] = premultiply(src[1], src[3]);
        dst[2] = premultiply(src[2], src[3]);
        dst[3] = src[3];
      }
    }
  }
}

FrameRect frameRect(const TextureLayout& layout, int frame) {
  FrameRect r;
  if (layout.width <= 0 || layout.height <= 0) return r;
  const int col = frame % layout.columns;
  const int row = frame / layout.columns;
  const float x0 = static_cast<float>(col * layout.cellWidth + layout.border);
  const float y0 = static_cast<float>(row * layout.cellHeight + layout.border);
  r.u0 = x0 / static_cast<float>(layout.width);
  r.v0 = y0 / static_cast<float>(layout.height);
  r.u1 = (x0 + static_cast<float>(layout.cellWidth - 2 * layout.border)) /
         static_cast<float>(layout.width);
  r.v1 = (y0 + static_cast<float>(layout.cellHeight - 2 * layout.border)) /
         static_cast<float>(layout.height);
  return r;
}

const TextureCache::Entry& TextureCache::get(const gl::Api& api, const Image& image, int handle) {
  Entry& entry = entries_[handle];
  // The handle alone is not enough after the store was cleared and refilled.
  const bool same = entry.texture != 0 && entry.image == &image &&
                    entry.version == image.version && entry.width == image.width &&
                    entry.height == image.height && entry.flags == image.flags &&
                    entry.frameCount == image.frameCount;
  if (!same) upload(api, image, entry);
  return entry;
}

void TextureCache::upload(const gl::Api& api, const Image& image, Entry& entry) {
  buildTexturePixels(image, scratch_, entry.layout);
  if (entry.texture == 0) api.GenTextures(1, &entry.texture);
  api.ActiveTexture(GL_TEXTURE0);
  api.BindTexture(GL_TEXTURE_2D, entry.texture);
  api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, entry.layout.width, entry.layout.height, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, scratch_.data());
  const bool filtered = (image.flags & kImageFiltered) != 0;
  const bool mipmapped = (image.flags & kImageMipmapped) != 0;
  GLint minify = filtered ? GL_LINEAR : GL_NEAREST;
  if (mipmapped) {
    api.GenerateMipmap(GL_TEXTURE_2D);
    minify = filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  }
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  entry.image = &image;
  entry.version = image.version;
  entry.width = image.width;
  entry.height = image.height;
  entry.flags = image.flags;
  entry.frameCount = image.frameCount;
}

void TextureCache::forgetMissing(const gl::Api& api) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (findImage(it->first) != it->second.image) {
      api.DeleteTextures(1, &it->second.texture);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::clear(const gl::Api& api) {
  for (auto& [handle, entry] : entries_) api.DeleteTextures(1, &entry.texture);
  entries_.clear();
}

}  // namespace bf
