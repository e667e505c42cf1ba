// Queues textured quads and draws them in as few calls as possible: a run of
// quads shares one texture and one blend mode, and goes to the GPU through a
// streaming vertex buffer used as a ring: each run is written past the last
// one without waiting for the GPU, and the buffer is orphaned when it is full.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"

namespace bf {

// Screen position (pixels, y down), texture coordinates, and the straight tint
// colour with the drawing alpha in the fourth byte.
struct SpriteVertex {
  float x, y, u, v;
  uint8_t red, green, blue, alpha;
};

class SpriteBatch {
 public:
  // Builds the shader and buffers for a screen of the given size; needs a current context.
  bool init(const gl::Api& api, int screenWidth, int screenHeight, std::string& error);
  void release(const gl::Api& api);
  // Queues one quad (corners in order top-left, top-right, bottom-right, bottom-left).
  // Draws the queued run first when the texture or blend mode (1..5) changes.
  void add(const gl::Api& api, GLuint texture, int blend, const SpriteVertex (&quad)[4]);
  // Draws everything queued into the bound framebuffer.
  void flush(const gl::Api& api);
  // Draw calls issued since the last reset (for benchmarks).
  int drawCalls() const { return drawCalls_; }
  void resetDrawCalls() { drawCalls_ = 0; }

 private:
  void applyBlend(const gl::Api& api, int blend);

  static constexpr int kMaxQuads = 4096;         // per draw call (16-bit indices)
  static constexpr int kRingQuads = 16 * kMaxQuads;  // vertex buffer capacity
  int ringQuad_ = 0;                               // next free quad in the ring
  GLuint program_ = 0, vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  GLint modeLocation_ = -1;
  std::vector<SpriteVertex> vertices_;
  GLuint texture_ = 0;
  int blend_ = 0;
  int drawCalls_ = 0;
};

}  // namespace bf
