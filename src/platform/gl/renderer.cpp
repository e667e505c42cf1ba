#include "platform/gl/renderer.h"

#include <algorithm>
#include <cmath>

#include "platform/font.h"
#include "platform/gl/shader.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/sdl/letterbox.h"

namespace bf {

namespace {

constexpr int kFontColumns = 16;
// Quads kept queued before they are rasterised anyway (about 650 KB, several
// busy frames): bounds memory when frames keep drawing over earlier ones
// without covering them. The vertex ring must hold this many at once.
constexpr size_t kMaxQueuedQuads = 8192;
// The same with no window: each batch is waited for, and the driver's memory
// for one batch grows with it (llvmpipe: about 10 KB a quad of busy frames).
constexpr size_t kMaxQueuedQuadsOffscreen = 2048;

uint8_t alphaByte(float alpha) {
  const float a = std::clamp(std::isnan(alpha) ? 0.0f : alpha, 0.0f, 1.0f);
  return static_cast<uint8_t>(std::lround(a * 255.0f));
}

// Nothing of a blended draw at alpha 0 reaches the screen.
bool invisible(const DrawState& state, uint8_t alpha) {
  return alpha == 0 && state.blend != kBlendSolid;
}

}  // namespace

QuadCorners placeQuad(float x, float y, float left, float top, float width, float height,
                      const DrawState& state) {
  // Unturned (most pictures): cos 0 and sin 0 are exactly 1 and 0.
  double c = 1.0, s = 0.0;
  if (state.rotation != 0.0f) {
    const double radians = static_cast<double>(state.rotation) * 3.14159265358979323846 / 180.0;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  const double dxs[4] = {left, left + width, left + width, left};
  const double dys[4] = {top, top, top + height, top + height};
  QuadCorners q{};
  for (int i = 0; i < 4; ++i) {
    const double dx = dxs[i] * state.scaleX;
    const double dy = dys[i] * state.scaleY;
    q.x[i] = static_cast<float>(x + dx * c + dy * s);
    q.y[i] = static_cast<float>(y - dx * s + dy * c);
  }
  return q;
}

bool GlRenderer::init(gl::ProcLoader loader, int screenWidth, int screenHeight,
                      std::string& error) {
  if (!gl::loadApi(api_, loader, error)) return false;
  width_ = screenWidth;
  height_ = screenHeight;
  viewport_ = Viewport{0, 0, width_, height_};
  if (!buildFramebuffer(error)) return false;
  if (!batch_.init(api_, width_, height_, error)) {
    release();
    return false;
  }
  presentProgram_ = buildPresentProgram(api_, error);
  if (presentProgram_ == 0) {
    release();
    return false;
  }
  api_.UseProgram(presentProgram_);
  api_.Uniform1i(api_.GetUniformLocation(presentProgram_, "screen"), 0);
  api_.GenVertexArrays(1, &presentArray_);
  buildFontAtlas();
  bindScreen();
  api_.Enable(GL_SCISSOR_TEST);
  return true;
}

bool GlRenderer::buildFramebuffer(std::string& error) {
  api_.GenTextures(1, &screenTexture_);
  api_.BindTexture(GL_TEXTURE_2D, screenTexture_);
  // Sized RGBA8. (An unsized format from blue-first pixels would let Mesa's
  // software rasteriser draw simple quads into it on its cheaper path, a sixth
  // less CPU full screen in play, but that path rounds differently at a few
  // pixels a frame, and the picture must stay exactly as it is.)
  api_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                  nullptr);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Scaled into a window, the edge pixels must not be mixed with the opposite edge.
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  api_.GenFramebuffers(1, &framebuffer_);
  api_.BindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  api_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, screenTexture_,
                            0);
  if (api_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the screen framebuffer is incomplete";
    release();
    return false;
  }
  // The only clear the screen ever gets: black, once.
  api_.Disable(GL_SCISSOR_TEST);
  api_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  api_.Clear(GL_COLOR_BUFFER_BIT);
  return true;
}

void GlRenderer::buildFontAtlas() {
  const int count = kFontSlots;
  const int rows = (count + kFontColumns - 1) / kFontColumns;
  const int w = kFontColumns * kGlyphWidth;
  const int h = rows * kGlyphHeight;
  // White glyph pixels, fully transparent elsewhere (premultiplied: all zero).
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
  for (int i = 0; i < count; ++i) {
    const uint8_t* glyph = slotRows(i);
    const int left = (i % kFontColumns) * kGlyphWidth;
    const int top = (i / kFontColumns) * kGlyphHeight;
    for (int y = 0; y < kGlyphHeight; ++y) {
      for (int x = 0; x < kGlyphWidth; ++x) {
        if (((glyph[y] >> (7 - x)) & 1) == 0) continue;
        uint8_t* p = &pixels[(static_cast<size_t>(top + y) * w + left + x) * 4];
        p[0] = p[1] = p[2] = p[3] = 255;
      }
    }
  }
  api_.GenTextures(1, &fontTexture_);
  api_.ActiveTexture(GL_TEXTURE0);
  api_.BindTexture(GL_TEXTURE_2D, fontTexture_);
  api_.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  api_.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlRenderer::release() {
  if (api_.DeleteTextures == nullptr) return;
  batch_.release(api_);
  textures_.clear(api_);
  if (presentProgram_ != 0) api_.DeleteProgram(presentProgram_);
  if (presentArray_ != 0) api_.DeleteVertexArrays(1, &presentArray_);
  presentProgram_ = presentArray_ = 0;
  if (fontTexture_ != 0) api_.DeleteTextures(1, &fontTexture_);
  if (screenTexture_ != 0) api_.DeleteTextures(1, &screenTexture_);
  if (framebuffer_ != 0) api_.DeleteFramebuffers(1, &framebuffer_);
  fontTexture_ = screenTexture_ = framebuffer_ = 0;
}

void GlRenderer::bindScreen() {
  api_.BindFramebuffer(GL_FRAMEBUFFER, direct_ ? 0 : framebuffer_);
  api_.Viewport(0, 0, width_, height_);
}

ClipRect GlRenderer::clipRect() const {
  // Screen rows run downward, framebuffer rows upward.
  return ClipRect{viewport_.x, height_ - (viewport_.y + viewport_.height), viewport_.width,
                  viewport_.height};
}

void GlRenderer::queue(GLuint texture, int blend, const SpriteVertex (&quad)[4], bool covers,
                       bool texelExact) {
  batch_.add(texture, blend, clipRect(), quad, covers, texelExact);
  if (batch_.queuedQuads() > (waitOnSubmit_ ? kMaxQueuedQuadsOffscreen : kMaxQueuedQuads)) submit();
}

void GlRenderer::drawImage(const Image& image, int handle, float x, float y, int frame,
                           const DrawState& state) {
  if (!ready() || frame < 0 || frame >= std::max(1, image.frameCount)) return;
  const uint8_t alpha = alphaByte(state.alpha);
  if (invisible(state, alpha)) return;
  // A new or changed picture is uploaded now: draw what was queued with its old pixels first.
  // Every handle of one picture shares its texture.
  const int key = image.firstHandle > 0 ? image.firstHandle : handle;
  const TextureCache::Entry* current = textures_.find(image, key);
  if (current == nullptr) {
    if (!batch_.empty()) flush();
    batch_.forgetPrevious();
    current = &textures_.get(api_, image, key);
  }
  const TextureCache::Entry& entry = *current;
  const FrameRect uv = frameRect(entry.layout, frame);
  const float fw = static_cast<float>(image.frameWidth > 0 ? image.frameWidth : image.width);
  const float fh = static_cast<float>(image.frameHeight > 0 ? image.frameHeight : image.height);
  const QuadCorners q = placeQuad(x, y, -image.handleX, -image.handleY, fw, fh, state);
  const float us[4] = {uv.u0, uv.u1, uv.u1, uv.u0};
  const float vs[4] = {uv.v0, uv.v0, uv.v1, uv.v1};
  SpriteVertex quad[4];
  for (int i = 0; i < 4; ++i) {
    quad[i] = SpriteVertex{q.x[i], q.y[i], us[i], vs[i], state.red, state.green, state.blue, alpha};
  }
  // An opaque picture drawn unturned over the whole unclipped screen at full
  // alpha, blended or solid, leaves no pixel of what was there before.
  const bool fullClip = viewport_.x <= 0 && viewport_.y <= 0 &&
                        viewport_.x + viewport_.width >= width_ &&
                        viewport_.y + viewport_.height >= height_;
  const bool opaqueWrite = state.blend == kBlendSolid ||
                           ((state.blend == kBlendAlpha || state.blend == kBlendMask) &&
                            alpha == 255 && entry.opaque);
  const bool axisAligned = q.x[0] == q.x[3] && q.x[1] == q.x[2] && q.y[0] == q.y[1] &&
                           q.y[2] == q.y[3];
  const bool covers = fullClip && opaqueWrite && axisAligned &&
                      std::min(q.x[0], q.x[1]) <= 0.0f && std::max(q.x[0], q.x[1]) >= float(width_) &&
                      std::min(q.y[0], q.y[2]) <= 0.0f && std::max(q.y[0], q.y[2]) >= float(height_);
  // Unturned and unscaled at a whole pixel, every pixel centre samples a
  // texel centre, where filtering returns the texel itself.
  const bool texelExact = axisAligned && state.scaleX == 1.0f && state.scaleY == 1.0f &&
                          q.x[0] == std::floor(q.x[0]) && q.y[0] == std::floor(q.y[0]) &&
                          q.x[1] - q.x[0] == fw && q.y[2] - q.y[0] == fh;
  queue(entry.texture, state.blend, quad, covers, texelExact);
}

void GlRenderer::drawText(const std::string& text, float x, float y, const DrawState& state) {
  if (!ready()) return;
  const uint8_t alpha = alphaByte(state.alpha);
  if (invisible(state, alpha)) return;
  const int rows = (kFontSlots + kFontColumns - 1) / kFontColumns;
  const float atlasW = static_cast<float>(kFontColumns * kGlyphWidth);
  const float atlasH = static_cast<float>(rows * kGlyphHeight);
  float left = x;
  for (const int index : glyphSlotsOf(text)) {
    const float u0 = static_cast<float>((index % kFontColumns) * kGlyphWidth) / atlasW;
    const float v0 = static_cast<float>((index / kFontColumns) * kGlyphHeight) / atlasH;
    const float u1 = u0 + kGlyphWidth / atlasW;
    const float v1 = v0 + kGlyphHeight / atlasH;
    const float right = left + kGlyphWidth;
    const float bottom = y + kGlyphHeight;
    const uint8_t r = state.red, g = state.green, b = state.blue;
    SpriteVertex quad[4] = {{left, y, u0, v0, r, g, b, alpha},
                            {right, y, u1, v0, r, g, b, alpha},
                            {right, bottom, u1, v1, r, g, b, alpha},
                            {left, bottom, u0, v1, r, g, b, alpha}};
    queue(fontTexture_, state.blend, quad, false);
    left = right;
  }
}

void GlRenderer::setViewport(const Viewport& viewport) {
  if (!ready()) return;
  viewport_ = viewport;
  viewport_.width = std::max(0, viewport_.width);
  viewport_.height = std::max(0, viewport_.height);
}

void GlRenderer::endFrame() {
  batch_.mark();
  screenAhead_ = false;
}

void GlRenderer::rasteriseShown() {
  if (!ready()) return;
  bindScreen();
  batch_.rasteriseToMark(api_);
}

void GlRenderer::flush() {
  if (!ready()) return;
  if (batch_.queuedPastMark()) screenAhead_ = true;
  bindScreen();
  batch_.rasterise(api_);
}

void GlRenderer::submit() {
  if (!ready()) return;
  flush();
  if (waitOnSubmit_)
    api_.Finish();
  else
    api_.Flush();
}

bool GlRenderer::present(int drawableWidth, int drawableHeight, bool whole) {
  if (!ready()) return false;
  // A window exactly the screen's size that keeps its back buffer can be the
  // screen itself: frames are rasterised straight into it and presenting is
  // the swap alone (no copy of the changed rectangles every frame).
  if (resizeAsked_ &&
      (drawableWidth != sizeAskedFromWidth_ || drawableHeight != sizeAskedFromHeight_))
    resizeAsked_ = false;
  const bool canBeTheScreen = directAllowed_ && backBufferKept_ && !resizeAsked_ &&
                              drawableWidth == width_ && drawableHeight == height_;
  if (direct_ && canBeTheScreen) {
    const bool changed = !batch_.damage().empty();
    batch_.clearDamage();
    presentedWidth_ = drawableWidth;
    presentedHeight_ = drawableHeight;
    return whole || changed;
  }
  if (direct_) {
    // The window changed size unasked (beforeResize was not called): the
    // screen goes back into its own framebuffer, as the back buffer holds it now.
    api_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    api_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
    api_.Disable(GL_SCISSOR_TEST);
    api_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                         GL_NEAREST);
    direct_ = false;
    whole = true;
  }
  const bool becomesTheScreen = canBeTheScreen && sameSizeAsLastPresent(drawableWidth, drawableHeight);
  if (becomesTheScreen) whole = true;
  const bool shown = presentCopy(drawableWidth, drawableHeight, whole);
  if (becomesTheScreen) {
    direct_ = true;
    bindScreen();
  }
  return shown;
}

void GlRenderer::beforeResize() {
  if (!ready()) return;
  resizeAsked_ = true;
  sizeAskedFromWidth_ = presentedWidth_;
  sizeAskedFromHeight_ = presentedHeight_;
  if (!direct_) return;
  api_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  api_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer_);
  api_.Disable(GL_SCISSOR_TEST);
  api_.BlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                       GL_NEAREST);
  direct_ = false;
  bindScreen();
}

bool GlRenderer::presentCopy(int drawableWidth, int drawableHeight, bool whole) {
  const Letterbox box = fitLetterbox(drawableWidth, drawableHeight, width_, height_);
  // Only what changed needs copying when the window keeps its picture between
  // swaps and is the size it was; else the whole window is drawn.
  const bool sameWindow = drawableWidth == presentedWidth_ && drawableHeight == presentedHeight_;
  const bool partial = !whole && sameWindow && backBufferKept_;
  const std::vector<ScreenRect>& damage = batch_.damage();
  if (partial && damage.empty()) return false;
  api_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  api_.Enable(GL_SCISSOR_TEST);
  // Window rows run upward from the bottom bar.
  const int bottom = drawableHeight - (box.y + box.height);
  if (!partial) {
    // Black bars: only the window outside the picture is cleared.
    api_.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    const int bars[4][4] = {{0, 0, box.x, drawableHeight},
                            {box.x + box.width, 0, drawableWidth - box.x - box.width, drawableHeight},
                            {box.x, 0, box.width, bottom},
                            {box.x, bottom + box.height, box.width, box.y}};
    for (const auto& bar : bars) {
      if (bar[2] <= 0 || bar[3] <= 0) continue;
      api_.Scissor(bar[0], bar[1], bar[2], bar[3]);
      api_.Clear(GL_COLOR_BUFFER_BIT);
    }
  }
  api_.Disable(GL_BLEND);
  api_.Viewport(box.x, bottom, box.width, box.height);
  api_.UseProgram(presentProgram_);
  api_.BindVertexArray(presentArray_);
  api_.ActiveTexture(GL_TEXTURE0);
  api_.BindTexture(GL_TEXTURE_2D, screenTexture_);
  const GLint filter = box.wholeScale ? GL_NEAREST : GL_LINEAR;
  if (filter != screenFilter_) {
    api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    api_.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    screenFilter_ = filter;
  }
  if (!partial) {
    api_.Scissor(box.x, bottom, box.width, box.height);
    api_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  } else {
    // Each changed rectangle of the screen, one screen pixel wider all round
    // (a filtered window pixel mixes its neighbours), in window pixels.
    const double scaleX = double(box.width) / width_, scaleY = double(box.height) / height_;
    for (const ScreenRect& r : damage) {
      const int x0 = box.x + int(std::floor(std::max(0, r.x0 - 1) * scaleX));
      const int x1 = box.x + int(std::ceil(std::min(width_, r.x1 + 1) * scaleX));
      const int top = box.y + int(std::floor(std::max(0, r.y0 - 1) * scaleY));
      const int end = box.y + int(std::ceil(std::min(height_, r.y1 + 1) * scaleY));
      api_.Scissor(x0, drawableHeight - end, x1 - x0, end - top);
      api_.DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
  }
  batch_.clearDamage();
  presentedWidth_ = drawableWidth;
  presentedHeight_ = drawableHeight;
  // The sprite batch sets its own program, array, texture, blend and clip per run.
  bindScreen();
  return true;
}

void GlRenderer::checkBackBufferKept(const std::function<void()>& swap) {
  // Paint one pixel of the back buffer red, swap, paint it green, swap: a
  // window that keeps its back buffer shows green there afterwards; a chain
  // of buffers shows red or anything else.
  auto paint = [&](float red, float green) {
    api_.BindFramebuffer(GL_FRAMEBUFFER, 0);
    api_.Enable(GL_SCISSOR_TEST);
    api_.Scissor(0, 0, 1, 1);
    api_.ClearColor(red, green, 0.0f, 1.0f);
    api_.Clear(GL_COLOR_BUFFER_BIT);
  };
  backBufferKept_ = false;
  paint(1.0f, 0.0f);
  swap();
  paint(0.0f, 1.0f);
  swap();
  uint8_t pixel[4] = {};
  api_.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  api_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  api_.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  backBufferKept_ = pixel[0] == 0 && pixel[1] == 255;
  presentedWidth_ = presentedHeight_ = 0;
  bindScreen();
}

void GlRenderer::finish() {
  if (!ready()) return;
  flush();
  api_.Finish();
}

bool GlRenderer::readPixels(std::vector<uint8_t>& rgba) {
  if (!ready()) return false;
  flush();
  const size_t rowBytes = static_cast<size_t>(width_) * 4;
  std::vector<uint8_t> upward(rowBytes * height_);
  api_.BindFramebuffer(GL_READ_FRAMEBUFFER, direct_ ? 0 : framebuffer_);
  api_.PixelStorei(GL_PACK_ALIGNMENT, 1);
  api_.ReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, upward.data());
  rgba.resize(upward.size());
  for (int y = 0; y < height_; ++y) {
    std::copy_n(&upward[static_cast<size_t>(height_ - 1 - y) * rowBytes], rowBytes,
                &rgba[static_cast<size_t>(y) * rowBytes]);
  }
  return true;
}

}  // namespace bf
