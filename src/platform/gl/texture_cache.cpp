/*
 * Turns pictures into premultiplied BGRA blocks and keeps them on the GPU, in shared atlas pages
 * or in textures of their own. TextureCache::get() compares the cached entry with the image and,
 * on a mismatch, runs upload(), which builds the pixels in scratch_, asks place() for room and
 * notes what the upload was made from. frameRect() later turns the stored layout into texture
 * coordinates. An entry with a page number only borrows that page's texture, so releaseOwn()
 * deletes just the unshared ones and clear() deletes the pages.
 */
#include "platform/gl/texture_cache.h"

#include <algorithm>

#include "platform/image.h"
#include "platform/platform.h"

namespace bf {

namespace {

constexpr int kMaxTextureWidth = 4096;
constexpr int kPageSize = 512;
// Larger blocks get a texture of their own.
constexpr int kMaxAtlasBlock = 256;

// Adding 127 rounds to the nearest value: 100 at alpha 127 gives (12700 + 127) / 255 = 50, where
// plain division would give 49. Alpha 255 leaves the channel unchanged.
uint8_t premultiply(uint8_t channel, uint8_t alpha) {
  return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

void setSampling(const gl::Api& api, bool filtered, bool mipmapped) {
  GLint minify = filtered ? GL_LINEAR : GL_NEAREST;
  // Only the minifying filter has mipmap forms; the magnifying one stays plain below.
  if (mipmapped) minify = filtered ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minify);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filtered ? GL_LINEAR : GL_NEAREST);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

}  // namespace

// The caller sets layout.border beforehand; the other sizes are worked out here. A frame size of
// zero or less falls back to the whole image.
void buildTexturePixels(const Image& image, std::vector<uint8_t>& out, TextureLayout& layout) {
  const int frames = std::max(1, image.frameCount);
  const int fw = image.frameWidth > 0 ? image.frameWidth : image.width;
  const int fh = image.frameHeight > 0 ? image.frameHeight : image.height;
  layout.cellWidth = fw + 2 * layout.border;
  layout.cellHeight = fh + 2 * layout.border;
  // A 100-pixel frame with border 1 makes a 102-pixel cell, so 40 fit across 4096 and 50 frames
  // take two rows. A cell wider than the limit still gets one column.
  layout.columns = std::clamp(kMaxTextureWidth / std::max(1, layout.cellWidth), 1, frames);
  const int rows = (frames + layout.columns - 1) / layout.columns;
  layout.width = layout.columns * layout.cellWidth;
  layout.height = rows * layout.cellHeight;
  // Zero filling matters: pixels skipped below stay fully transparent.
  out.assign(static_cast<size_t>(layout.width) * layout.height * 4, 0);
  if (fw <= 0 || fh <= 0) return;

  for (int f = 0; f < frames; ++f) {
    const int left = image.frameLeft(f);
    const int top = image.frameTop(f);
    const int cellX = (f % layout.columns) * layout.cellWidth;
    const int cellY = (f / layout.columns) * layout.cellHeight;
    // Every cell pixel copies the nearest frame pixel: the border repeats the edge.
    for (int y = 0; y < layout.cellHeight; ++y) {
      // With border 1, y = 0 gives -1, clamped to the frame's first row. The early return above
      // keeps fh - 1 from going negative.
      const int sy = top + std::clamp(y - layout.border, 0, fh - 1);
      for (int x = 0; x < layout.cellWidth; ++x) {
        const int sx = left + std::clamp(x - layout.border, 0, fw - 1);
        uint8_t* dst = &out[(static_cast<size_t>(cellY + y) * layout.width + cellX + x) * 4];
        // A frame may reach past the image; those pixels are not read.
        if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
        const uint8_t* src = &image.rgba[(static_cast<size_t>(sy) * image.width + sx) * 4];
        // Red and blue change places here, to match the GL_BGRA uploads.
        dst[0] = premultiply(src[2], src[3]);
        dst[1] = premultiply(src[1], src[3]);
        dst[2] = premultiply(src[0], src[3]);
        dst[3] = src[3];
      }
    }
  }
}

FrameRect frameRect(const TextureLayout& layout, int frame) {
  FrameRect r;
  // The texture size is filled in by an upload, not by buildTexturePixels(); until then the
  // rectangle is all zeros.
  if (layout.textureWidth <= 0 || layout.textureHeight <= 0) return r;
  const int col = frame % layout.columns;
  const int row = frame / layout.columns;
  // The border is skipped: in four columns of 34-pixel cells with border 1, frame 5 sits in column
  // 1 and starts at left + 35.
  const float x0 = static_cast<float>(layout.left + col * layout.cellWidth + layout.border);
  const float y0 = static_cast<float>(layout.top + row * layout.cellHeight + layout.border);
  const auto tw = static_cast<float>(layout.textureWidth);
  const auto th = static_cast<float>(layout.textureHeight);
  r.u0 = x0 / tw;
  r.v0 = y0 / th;
  r.u1 = (x0 + static_cast<float>(layout.cellWidth - 2 * layout.border)) / tw;
  r.v1 = (y0 + static_cast<float>(layout.cellHeight - 2 * layout.border)) / th;
  return r;
}

namespace {

// The handle alone is not enough after the store was cleared and refilled.
bool madeFrom(const TextureCache::Entry& entry, const Image& image) {
  return entry.texture != 0 && entry.image == &image && entry.version == image.version &&
         entry.width == image.width && entry.height == image.height &&
         entry.flags == image.flags && entry.frameCount == image.frameCount;
}

}  // namespace

// The reference stays valid while other handles are added, but ends when forgetMissing() or
// clear() drops the entry.
const TextureCache::Entry& TextureCache::get(const gl::Api& api, const Image& image, int handle) {
  // A new handle gets an empty entry whose texture is 0, so madeFrom() fails and the upload
  // follows.
  Entry& entry = entries_[handle];
  if (!madeFrom(entry, image)) upload(api, image, entry);
  return entry;
}

const TextureCache::Entry* TextureCache::find(const Image& image, int handle) const {
  const auto it = entries_.find(handle);
  return it == entries_.end() || !madeFrom(it->second, image) ? nullptr : &it->second;
}

bool TextureCache::place(const gl::Api& api, bool filtered, TextureLayout& layout, int& page) {
  if (layout.width > kMaxAtlasBlock || layout.height > kMaxAtlasBlock) return false;
  // The loop runs one step past the last page; that step adds an empty page, where a block of at
  // most 256 pixels fits.
  for (size_t i = 0; i <= pages_.size(); ++i) {
    if (i == pages_.size()) {
      Page fresh;
      fresh.filtered = filtered;
      api.GenTextures(1, &fresh.texture);
      api.BindTexture(GL_TEXTURE_2D, fresh.texture);
      api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPageSize, kPageSize, 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, nullptr);
      setSampling(api, filtered, false);
      pages_.push_back(fresh);
    }
    // Taken only after push_back, which may move the pages in memory.
    Page& p = pages_[i];
    // Sampling is set per texture, so the two filtering kinds cannot share a page.
    if (p.filtered != filtered) continue;
    // Shelves: fill the lowest row left to right (it may grow taller, nothing
    // lies below it), then open a new row under it.
    int top = p.shelfTop, cursor = p.cursor, shelfHeight = p.shelfHeight;
    // At cursor 400 a 130-pixel block would end at 530, past 512, so it starts a new row. The page
    // itself changes only once the height fits too.
    if (cursor + layout.width > kPageSize) {
      top += shelfHeight;
      shelfHeight = 0;
      cursor = 0;
    }
    if (top + layout.height > kPageSize) continue;
    layout.left = cursor;
    layout.top = top;
    layout.textureWidth = layout.textureHeight = kPageSize;
    p.shelfTop = top;
    p.cursor = cursor + layout.width;
    p.shelfHeight = std::max(shelfHeight, layout.height);
    page = static_cast<int>(i);
    return true;
  }
  return false;
}

void TextureCache::upload(const gl::Api& api, const Image& image, Entry& entry) {
  const bool filtered = (image.flags & kImageFiltered) != 0;
  const bool mipmapped = (image.flags & kImageMipmapped) != 0;
  const TextureLayout before = entry.layout;
  TextureLayout layout;
  // The border is chosen before place() decides where the block goes, so a whole picture without
  // mipmaps keeps one in case it lands beside others.
  const bool whole = image.frameCount <= 1 && image.frameWidth == image.width &&
                     image.frameHeight == image.height;
  // A picture alone in its texture needs no border: clamping does the same.
  layout.border = (whole && mipmapped) ? 0 : 1;
  buildTexturePixels(image, scratch_, layout);
  api.ActiveTexture(GL_TEXTURE0);
  // Rows in scratch_ follow each other without padding, and GL must read them that way.
  api.PixelStorei(GL_UNPACK_ALIGNMENT, 1);

  // Same block size in the same atlas page: replace the pixels in place.
  const bool samePage = entry.page >= 0 && !mipmapped &&
                        pages_[static_cast<size_t>(entry.page)].filtered == filtered &&
                        before.width == layout.width && before.height == layout.height;
  int page = entry.page;
  if (samePage) {
    layout.left = before.left;
    layout.top = before.top;
    layout.textureWidth = layout.textureHeight = kPageSize;
  } else if (mipmapped || !place(api, filtered, layout, page)) {
    page = -1;
  }

  if (page >= 0) {
    // Must run while entry.page still holds the old value, which tells whether the old texture
    // belongs to this entry.
    releaseOwn(api, entry);
    entry.texture = pages_[static_cast<size_t>(page)].texture;
    api.BindTexture(GL_TEXTURE_2D, entry.texture);
    api.TexSubImage2D(GL_TEXTURE_2D, 0, layout.left, layout.top, layout.width, layout.height,
                      GL_BGRA, GL_UNSIGNED_BYTE, scratch_.data());
  } else {
    // A texture borrowed from a page is let go without deleting it; one already owned is kept and
    // given new contents, even at another size.
    if (entry.page >= 0 || entry.texture == 0) {
      entry.texture = 0;
      api.GenTextures(1, &entry.texture);
    }
    layout.left = layout.top = 0;
    layout.textureWidth = layout.width;
    layout.textureHeight = layout.height;
    api.BindTexture(GL_TEXTURE_2D, entry.texture);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, layout.width, layout.height, 0, GL_BGRA,
                   GL_UNSIGNED_BYTE, scratch_.data());
    // Comes after the base level is uploaded, since the smaller levels are computed from it.
    if (mipmapped) api.GenerateMipmap(GL_TEXTURE_2D);
    setSampling(api, filtered, mipmapped);
  }
  entry.page = page;
  entry.layout = layout;
  entry.opaque = true;
  // Reads every fourth byte from the source image and stops at the first alpha below 255.
  for (size_t i = 3; i < image.rgba.size() && entry.opaque; i += 4) entry.opaque = image.rgba[i] == 255;
  entry.image = &image;
  entry.version = image.version;
  entry.width = image.width;
  entry.height = image.height;
  entry.flags = image.flags;
  entry.frameCount = image.frameCount;
}

void TextureCache::releaseOwn(const gl::Api& api, Entry& entry) {
  if (entry.page < 0 && entry.texture != 0) api.DeleteTextures(1, &entry.texture);
  entry.texture = 0;
}

void TextureCache::forgetMissing(const gl::Api& api) {
  // Atlas space of forgotten pictures is not reused; pages live until clear().
  for (auto it = entries_.begin(); it != entries_.end();) {
    // Also drops a handle that now leads to a different image object.
    if (findImage(it->first) != it->second.image) {
      releaseOwn(api, it->second);
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
}

void TextureCache::clear(const gl::Api& api) {
  // Entries go first, while their page numbers still show which textures are shared; the pages are
  // then deleted once each.
  for (auto& [handle, entry] : entries_) releaseOwn(api, entry);
  entries_.clear();
  for (Page& p : pages_) api.DeleteTextures(1, &p.texture);
  pages_.clear();
}

}  // namespace bf
