// The OpenGL 3.3 renderer: a persistent screen framebuffer that every sprite
// and glyph is drawn into and that is never cleared after creation, shown in
// any window letterboxed. Needs a current GL context for every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gl/gl_api.h"
#include "platform/gl/sprite_batch.h"
#include "platform/gl/texture_cache.h"
#include "platform/services.h"

namespace bf {

class GlRenderer {
 public:
  // Loads GL, builds the screen (cleared to black once), shader and font.
  bool init(gl::ProcLoader loader, int screenWidth, int screenHeight, std::string& error);
  // Deletes every GL object (the context must still be current).
  void release();
  bool ready() const { return framebuffer_ != 0; }
  int screenWidth() const { return width_; }
  int screenHeight() const { return height_; }

  // The image's handle at (x, y); scale, then rotation (degrees, counter-clockwise) about it.
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state);
  // 8x16 glyphs, top-left at (x, y), advance 8; never rotated or scaled.
  void drawText(const std::string& text, float x, float y, const DrawState& state);
  // Later drawing is clipped to this rectangle of the screen.
  void setViewport(const Viewport& viewport);
  // Ends a shown frame: what is drawn from now on belongs to the next one.
  void endFrame();
  // Rasterises the queued drawing of every frame ended so far into the screen.
  // Frames painted over by a later frame's opaque full-screen picture were
  // dropped from the queue when it was drawn and cost nothing.
  void rasteriseShown();
  // Rasterises everything queued, including drawing after the last frame end.
  void flush();
  // flush, then lets the driver start on it (glFlush). Without a swap to do
  // that, a driver may hold every frame's work until the pixels are read.
  void submit();
  // With no window (offscreen), nothing ever shows a frame or swaps, so the
  // driver's queue of unrasterised work is bounded only by its own limits
  // (Mesa's llvmpipe keeps several scenes of tens of megabytes each): then
  // submit waits until the work is done (glFinish), so one batch is in
  // flight at a time.
  void setWaitOnSubmit(bool wait) { waitOnSubmit_ = wait; }
  // True while the screen holds drawing past the last frame end (so it is
  // not the last shown frame until the next endFrame).
  bool screenAhead() const { return screenAhead_; }
  // Draws the screen into the window's framebuffer (drawable size in pixels),
  // letterboxed with black bars; nearest sampling at whole-number scales.
  // Shows what has been rasterised: call rasteriseShown first. Unless `whole`,
  // a window that keeps its back buffer gets only the rectangles the last
  // rasterisation changed; false when there was nothing to draw (no swap needed).
  bool present(int drawableWidth, int drawableHeight, bool whole = true);
  // Whether a window of the screen's size that keeps its back buffer may be
  // drawn into directly (on unless turned off).
  void allowDirect(bool on) { directAllowed_ = on; }
  // Call before asking the window system for another window size. A window
  // drawn into directly gives the screen back into its own framebuffer now,
  // while its back buffer still holds it (one given anew at the new size does
  // not), and the window is not drawn into directly again until a present
  // has seen its size change: until then the old size may still be reported
  // while the back buffer is about to be replaced.
  void beforeResize();
  // Finds out, with two swaps of the window (`swap`), whether its back buffer
  // keeps its pixels from one frame to the next; partial presents need that.
  void checkBackBufferKept(const std::function<void()>& swap);
  // Waits until the GPU has finished every queued command.
  void finish();
  // The screen as RGBA rows, top row first.
  bool readPixels(std::vector<uint8_t>& rgba);
  // Frees textures whose images are gone from the store.
  void forgetStaleTextures() {
    flush();
    textures_.forgetMissing(api_);
  }
  int drawCalls() const { return batch_.drawCalls(); }
  int64_t droppedQuads() const { return batch_.droppedQuads(); }
  int64_t rasterisedArea() const { return batch_.rasterisedArea(); }
  int64_t drawnQuads() const { return batch_.drawnQuads(); }
  void resetDrawCalls() { batch_.resetDrawCalls(); }

 private:
  bool buildFramebuffer(std::string& error);
  // present() through the screen's framebuffer: its changed rectangles (or
  // all of it) copied into the window, letterboxed.
  bool presentCopy(int drawableWidth, int drawableHeight, bool whole);
  bool sameSizeAsLastPresent(int width, int height) const {
    return width == presentedWidth_ && height == presentedHeight_;
  }
  void buildFontAtlas();
  void bindScreen();
  ClipRect clipRect() const;
  // Queues a quad; rasterises early when the queue grows past its bound.
  void queue(GLuint texture, int blend, const SpriteVertex (&quad)[4], bool covers,
             bool texelExact = false);
  bool screenAhead_ = false;
  bool waitOnSubmit_ = false;
  bool backBufferKept_ = false;
  bool directAllowed_ = true;
  bool direct_ = false;  // the window's back buffer is the screen
  // Set by beforeResize: the window's size then, until a present sees another.
  bool resizeAsked_ = false;
  int sizeAskedFromWidth_ = 0, sizeAskedFromHeight_ = 0;
  int presentedWidth_ = 0, presentedHeight_ = 0;

  gl::Api api_;
  int width_ = 0, height_ = 0;
  GLuint framebuffer_ = 0, screenTexture_ = 0, fontTexture_ = 0;
  GLuint presentProgram_ = 0, presentArray_ = 0;
  GLint screenFilter_ = GL_NEAREST;
  Viewport viewport_;
  SpriteBatch batch_;
  TextureCache textures_;
};

// The corners of a drawn picture in screen coordinates (top-left, top-right,
// bottom-right, bottom-left of the picture). A point at (dx, dy) from the
// handle lands at (x + dx*sx*cos r + dy*sy*sin r, y - dx*sx*sin r + dy*sy*cos r).
struct QuadCorners {
  float x[4], y[4];
};
QuadCorners placeQuad(float x, float y, float left, float top, float width, float height,
                      const DrawState& state);

}  // namespace bf
