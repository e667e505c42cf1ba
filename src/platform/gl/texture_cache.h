// GPU copies of the image store's pictures, made on first use and kept by
// image handle. Pixels go up premultiplied with a one-pixel border around
// each frame that repeats its edge, so filtering never reads a neighbour.
// Small pictures without mipmaps share large atlas pages (one set per
// filtering kind), so most sprites of a frame draw from one texture.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gl/gl_api.h"

namespace bf {

struct Image;

// Where a picture's frames sit: a block at (left, top) of a texture, cut into cells.
struct TextureLayout {
  int textureWidth = 0, textureHeight = 0;
  int left = 0, top = 0;         // the block's corner in the texture
  int width = 0, height = 0;     // the block
  int columns = 1;               // frames per row
  int cellWidth = 0, cellHeight = 0;
  int border = 0;                // pixels around each frame
};

// Texture coordinates of one frame.
struct FrameRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Premultiplies the image's straight RGBA into BGRA (the byte order a software
// rasteriser draws fastest from) in a block of bordered frame
// cells (layout's block size and cells; its position is left alone). No GL.
void buildTexturePixels(const Image& image, std::vector<uint8_t>& out, TextureLayout& layout);
FrameRect frameRect(const TextureLayout& layout, int frame);

class TextureCache {
 public:
  struct Entry {
    GLuint texture = 0;
    TextureLayout layout;
    int page = -1;  // atlas page, or -1 for a texture of its own
    bool opaque = false;  // every pixel of the picture has alpha 255
    // What the upload was made from, to notice a changed or replaced image.
    const Image* image = nullptr;
    uint32_t version = 0;
    int width = 0, height = 0, flags = 0, frameCount = 0;
  };
  // The texture for the image under `handle`, uploading it when new or changed.
  const Entry& get(const gl::Api& api, const Image& image, int handle);
  // The texture for the image under `handle` when it is already up to date, else null.
  const Entry* find(const Image& image, int handle) const;
  // Forgets the handles the image store no longer knows (and their own textures).
  void forgetMissing(const gl::Api& api);
  void clear(const gl::Api& api);
  size_t size() const { return entries_.size(); }
  size_t pageCount() const { return pages_.size(); }

 private:
  struct Page {
    GLuint texture = 0;
    bool filtered = false;
    int shelfTop = 0, shelfHeight = 0, cursor = 0;  // the shelf being filled
  };
  void upload(const gl::Api& api, const Image& image, Entry& entry);
  // Finds room for a block in a page of that filtering; false when it is too big.
  bool place(const gl::Api& api, bool filtered, TextureLayout& layout, int& page);
  void releaseOwn(const gl::Api& api, Entry& entry);

  std::unordered_map<int, Entry> entries_;
  std::vector<Page> pages_;
  std::vector<uint8_t> scratch_;
};

}  // namespace bf
