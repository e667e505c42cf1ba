// Keeps the quads drawn since the last rasterisation in memory, in order, as
// runs that share one texture, blend mode and clip rectangle, and draws them
// into the bound framebuffer only when asked. A frame that is never shown and
// is wholly painted over by a later opaque full-screen quad is thus never
// rasterised at all. Each run goes to the GPU in one call through a streaming
// vertex buffer used as a ring: written past the last run without waiting for
// the GPU, orphaned when full.
#pragma once

#include <cstddef>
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

// A rectangle of the framebuffer (GL rows, bottom up) that drawing is clipped to.
struct ClipRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const ClipRect&) const = default;
};

// A rectangle of screen pixels, y down, ends exclusive.
struct ScreenRect {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class SpriteBatch {
 public:
  // Builds the shader and buffers for a screen of the given size; needs a current context.
  bool init(const gl::Api& api, int screenWidth, int screenHeight, std::string& error);
  void release(const gl::Api& api);
  // Queues one quad (corners in order top-left, top-right, bottom-right, bottom-left)
  // clipped to `clip`. With `covers`, the quad replaces every pixel of the screen
  // whatever was there, so everything queued before it is dropped unseen. With
  // `texelExact`, each pixel centre of the quad falls on a texel centre (unturned,
  // unscaled, at a whole pixel): nearest sampling then gives what filtering
  // would, for a quarter of the rasteriser's work.
  void add(GLuint texture, int blend, const ClipRect& clip, const SpriteVertex (&quad)[4],
           bool covers, bool texelExact = false);
  // Marks the end of a shown frame: rasteriseToMark() draws up to here.
  void mark() { markedRuns_ = runs_.size(); }
  // Draws every queued quad into the bound framebuffer.
  void rasterise(const gl::Api& api);
  // Draws the queued quads up to the mark and keeps the rest queued. When
  // they are a whole frame (from an opaque full-screen quad on) and the last
  // rasterisation was one too, only the screen rectangles where the two
  // frames' quads differ are drawn: elsewhere every pixel would come out the
  // same. damage() then lists them (empty when nothing changed).
  void rasteriseToMark(const gl::Api& api);
  // Where rasterisations have changed the screen since clearDamage().
  const std::vector<ScreenRect>& damage() const { return damage_; }
  void clearDamage() { damage_.clear(); }
  // Something else drew into the screen: the next rasterisation draws it all.
  void forgetPrevious() { previousValid_ = false; }
  bool empty() const { return runs_.empty(); }
  bool queuedPastMark() const { return runs_.size() > markedRuns_; }
  size_t queuedQuads() const { return vertices_.size() / 4; }
  // Draw calls issued since the last reset (for benchmarks).
  int drawCalls() const { return drawCalls_; }
  void resetDrawCalls() { drawCalls_ = 0; }
  // Quads sent to the rasteriser so far (each rectangle's pass counts its own).
  int64_t drawnQuads() const { return drawnQuads_; }
  // Quads dropped unseen because a later quad covered the screen.
  int64_t droppedQuads() const { return droppedQuads_; }
  // Screen pixels inside the rectangles rasterised so far (a whole-screen pass counts them all).
  int64_t rasterisedArea() const { return rasterisedArea_; }

 private:
  static constexpr float kFar = 1e30f;
  // A quad's bounding box in screen pixels (rows down).
  struct QuadBox {
    float minX, minY, maxX, maxY;
    // Whether the quad may touch a pixel of the rectangle; true for a box that is no number.
    bool reaches(float left, float top, float right, float bottom) const {
      return !(maxX < left - 1.0f || minX > right + 1.0f || maxY < top - 1.0f ||
               minY > bottom + 1.0f);
    }
  };
  static QuadBox quadBox(const SpriteVertex* quad) {
    QuadBox b{quad[0].x, quad[0].y, quad[0].x, quad[0].y};
    for (int i = 0; i < 4; ++i) {
      // A corner that is no number: the quad may be anywhere.
      if (quad[i].x != quad[i].x || quad[i].y != quad[i].y) return QuadBox{-kFar, -kFar, kFar, kFar};
      b.minX = b.minX < quad[i].x ? b.minX : quad[i].x;
      b.maxX = b.maxX > quad[i].x ? b.maxX : quad[i].x;
      b.minY = b.minY < quad[i].y ? b.minY : quad[i].y;
      b.maxY = b.maxY > quad[i].y ? b.maxY : quad[i].y;
    }
    return b;
  }
  struct Run {
    GLuint texture = 0;
    int blend = 0;
    ClipRect clip;
    bool texelExact = false;
    size_t firstQuad = 0, quads = 0;
    bool sameState(const Run& other) const {
      return texture == other.texture && blend == other.blend && clip == other.clip &&
             texelExact == other.texelExact;
    }
  };
  // Screen pixels a quad may write, ends inclusive: those whose centres its
  // bounding box may reach, allowing for the rasteriser's snapping.
  struct Footprint {
    int x0, y0, x1, y1;
    bool meets(const Footprint& o) const {
      return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
    }
  };
  static Footprint footprint(const QuadBox& b);
  // Gathers the first `count` runs into groups_ for drawing: a run joins the
  // last group with its texture, blend and clip when none of its quads share
  // a pixel with a quad drawn between them, so it can be drawn earlier without
  // changing a pixel (the explosive bricks' two blends interleaved with the
  // plain bricks become two draws instead of dozens). drawOrder_ lists the
  // quads group by group; boxes_ and footprints_ get each quad's bounds.
  void groupRuns(size_t count);
  // Draws the first `count` runs, clipped to each of `rects` in turn, and drops them.
  void rasteriseRuns(const gl::Api& api, size_t count, const std::vector<ScreenRect>& rects);
  // The rectangles where the first `count` runs differ from the previous frame's.
  void findDamage(size_t count, std::vector<ScreenRect>& rects);
  void addDamage(const std::vector<ScreenRect>& rects);
  void applyBlend(const gl::Api& api, int blend);

  int screenWidth_ = 0, screenHeight_ = 0;
  bool startsWithCover_ = false;  // the queue begins with an opaque full-screen quad
  // The last whole frame rasterised, for the comparison.
  std::vector<SpriteVertex> previousVertices_;
  std::vector<Run> previousRuns_;
  bool previousValid_ = false;
  std::vector<ScreenRect> damage_;
  std::vector<uint8_t> tiles_;
  std::vector<QuadBox> boxes_;             // each quad's, in the order queued
  std::vector<Run> groups_;                 // firstQuad counts in drawOrder_
  std::vector<uint32_t> drawOrder_;
  std::vector<Footprint> footprints_, groupFootprints_;
  std::vector<uint32_t> nextInGroup_, groupHead_, groupTail_;

  static constexpr int kMaxQuads = 4096;             // per draw call (16-bit indices)
  // Vertex buffer capacity: a flush of the renderer's whole queue fits (every
  // page of it becomes resident as the ring goes round, so no larger).
  static constexpr int kRingQuads = 4 * kMaxQuads;
  int ringQuad_ = 0;                                 // next free quad in the ring
  // One program a way of writing (see SpriteWrite), in that order.
  static constexpr int kPrograms = 3, kBlendedProgram = 0, kSolidProgram = 1, kMaskProgram = 2;
  GLuint programs_[kPrograms] = {};
  GLuint vertexArray_ = 0, vertexBuffer_ = 0, indexBuffer_ = 0;
  GLuint nearestSampler_ = 0;  // bound for texel-exact runs; else each texture's own filter
  std::vector<SpriteVertex> vertices_;
  std::vector<Run> runs_;
  size_t markedRuns_ = 0;
  int drawCalls_ = 0;
  int64_t drawnQuads_ = 0;
  int64_t droppedQuads_ = 0;
  int64_t rasterisedArea_ = 0;
};

}  // namespace bf
