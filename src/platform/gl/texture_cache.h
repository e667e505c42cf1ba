// GPU copies of the image store's pictures, made on first use and kept by
// image handle. Pixels go up premultiplied; an image cut into frames gets a
// one-pixel border around each frame so filtering never reads a neighbour.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/gl/gl_api.h"

namespace bf {

struct Image;

// Where the frames sit in the uploaded pixels.
struct TextureLayout {
  int width = 0, height = 0;    // whole texture
  int columns = 1;              // frames per row
  int cellWidth = 0, cellHeight = 0;
  int border = 0;               // pixels around each frame
};

// Texture coordinates of one frame.
struct FrameRect {
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Premultiplies the image's straight RGBA and lays its frames out as `layout` says.
// Pure CPU work, no GL.
void buildTexturePixels(const Image& image, std::vector<uint8_t>& out, TextureLayout& layout);
FrameRect frameRect(const TextureLayout& layout, int frame);

class TextureCache {
 public:
  struct Entry {
    GLuint texture = 0;
    TextureLayout layout;
    // What the upload was made from, to notice a changed or replaced image.
    const Image* image = nullptr;
    uint32_t version = 0;
    int width = 0, height = 0, flags = 0, frameCount = 0;
  };
  // The texture for the image under `handle`, uploading it when new or changed.
  const Entry& get(const gl::Api& api, const Image& image, int handle);
  // Deletes the textures of handles the image store no longer knows.
  void forgetMissing(const gl::Api& api);
  void clear(const gl::Api& api);
  size_t size() const { return entries_.size(); }

 private:
  void upload(const gl::Api& api, const Image& image, Entry& entry);
  std::unordered_map<int, Entry> entries_;
  std::vector<uint8_t> scratch_;
};

}  // namespace bf
