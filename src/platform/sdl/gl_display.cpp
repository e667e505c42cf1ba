#include "platform/sdl/gl_display.h"

#include <SDL.h>
#include <malloc.h>

#include <cstdlib>
#include <utility>

#include "platform/image.h"
#include "platform/sdl/code_pages.h"
#include "platform/timings.h"

namespace bf {

namespace {

// How often flip looks for textures of images that left the store, and gives
// back the shader compiler's code pages (the first time soon after start-up,
// once the first frames' shaders are built).
constexpr int kFlipsBetweenTextureSweeps = 600;
constexpr int kFlipsBeforeFirstRelease = 60;

double nowMs() { return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency()); }

}  // namespace

GlDisplay::GlDisplay(std::shared_ptr<SdlWindow> window, std::string& error)
    : window_(std::move(window)) {
  window_->makeCurrent();
  renderer_.init(sdlGlProcAddress, window_->screenWidth(), window_->screenHeight(), error);
  renderer_.setWaitOnSubmit(window_->mode() == WindowMode::Offscreen);
  // BRICKFALL_COPY_PRESENT set: always draw into the screen's own framebuffer
  // and copy it into the window (for a driver whose back buffer misbehaves).
  renderer_.allowDirect(std::getenv("BRICKFALL_COPY_PRESENT") == nullptr);
  if (window_->mode() != WindowMode::Offscreen) {
    window_->setRepaint([this] { showScreen(true, true); });
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window_->window(), &mode) == 0 && mode.refresh_rate > 0)
      refreshMs_ = 1000.0 / mode.refresh_rate;
  }
}

GlDisplay::~GlDisplay() {
  window_->setRepaint(nullptr);
  window_->makeCurrent();
  renderer_.release();
}

bool GlDisplay::open(int width, int height) {
  if (!ready() || width != renderer_.screenWidth() || height != renderer_.screenHeight()) {
    return false;
  }
  timingPhase("show the window");
  window_->show();
  return true;
}

bool GlDisplay::setFullScreen(bool on) {
  window_->makeCurrent();
  renderer_.beforeResize();
  return window_->setFullScreen(on);
}

void GlDisplay::drawImage(const Image& image, int handle, float x, float y, int frame,
                          const DrawState& state) {
  window_->makeCurrent();
  renderer_.drawImage(image, handle, x, y, frame, state);
}

void GlDisplay::drawText(const std::string& text, float x, float y, const DrawState& state) {
  window_->makeCurrent();
  renderer_.drawText(text, x, y, state);
}

void GlDisplay::setViewport(const Viewport& viewport) {
  window_->makeCurrent();
  renderer_.setViewport(viewport);
}

void GlDisplay::showScreen(bool whole, bool onBeat) {
  window_->makeCurrent();
  renderer_.rasteriseShown();
  int width = 0, height = 0;
  window_->drawableSize(width, height);
  const bool drawn = renderer_.present(width, height, whole);
  if (drawn) {
    window_->swap();
    if (onBeat) bookPresent();
  }
  checkBackBufferOnce(width, height);
  waiting_ = false;
}

void GlDisplay::checkBackBufferOnce(int width, int height) {
  if (backBufferChecked_) return;
  backBufferChecked_ = true;
  timingFirstFrameShown();
  // Two more swaps, then the frame again in full (the check marks a pixel).
  renderer_.checkBackBufferKept([this] { window_->swap(); });
  if (renderer_.present(width, height, true)) window_->swap();
}

void GlDisplay::showScreenTimed(bool onBeat) {
  // Each stage waits for the rasteriser, so its cost lands in its own line.
  int64_t wall = wallMicros(), cpu = processCpuMicros();
  auto stage = [&](FrameStage which) {
    const int64_t w = wallMicros(), c = processCpuMicros();
    addFrameStage(which, w - wall, c - cpu);
    wall = w;
    cpu = c;
  };
  window_->makeCurrent();
  const int64_t area = renderer_.rasterisedArea(), quads = renderer_.drawnQuads();
  renderer_.rasteriseShown();
  renderer_.finish();
  stage(FrameStage::Rasterise);
  addRasterised(double(renderer_.rasterisedArea() - area) /
                    (double(renderer_.screenWidth()) * renderer_.screenHeight()),
                renderer_.drawnQuads() - quads);
  int width = 0, height = 0;
  window_->drawableSize(width, height);
  const bool drawn = renderer_.present(width, height, false);
  renderer_.finish();
  stage(FrameStage::Present);
  if (drawn) {
    window_->swap();
    if (onBeat) bookPresent();
  }
  stage(FrameStage::Swap);
  checkBackBufferOnce(width, height);
  waiting_ = false;
}

bool GlDisplay::presentDue() const { return nowMs() >= nextPresentMs_; }

void GlDisplay::bookPresent() {
  const double now = nowMs();
  // Keep to the refresh's beat; after a rest start a fresh one, so the first
  // frame that changes after a still moment is shown at once.
  nextPresentMs_ = now > nextPresentMs_ + refreshMs_ ? now + refreshMs_ : nextPresentMs_ + refreshMs_;
}

void GlDisplay::flip() {
  const bool timed = timingsEnabled();
  const int64_t wall = timed ? wallMicros() : 0, cpu = timed ? processCpuMicros() : 0;
  if (timed && lastFlipWall_ != 0) addFrameStage(FrameStage::Game, wall - lastFlipWall_, cpu - lastFlipCpu_);
  renderer_.endFrame();
  bool shown = false;
  if (window_->mode() != WindowMode::Offscreen) {
    // Input read after this point belongs to the next frame.
    const bool forHand = std::exchange(answersHand_, false);
    if (forHand || presentDue()) {
      timed ? showScreenTimed(!forHand) : showScreen(false, !forHand);
      shown = true;
    } else {
      waiting_ = true;
    }
  }
  if (++flips_ % kFlipsBetweenTextureSweeps == 0) {
    window_->makeCurrent();
    renderer_.forgetStaleTextures();
  }
  // Compiling a shader maps tens of megabytes of compiler code that the
  // drawing itself never runs; a later compile maps what it needs again.
  // The compiler's working memory, freed by then, goes back to the system too.
  if (flips_ == kFlipsBeforeFirstRelease || flips_ % kFlipsBetweenTextureSweeps == 0) {
    releaseShaderCompilerPages();
    malloc_trim(0);
  }
  countFrame();
  if (shown) countPresent();
  if (timed) {
    lastFlipWall_ = wallMicros();
    lastFlipCpu_ = processCpuMicros();
  }
}

void GlDisplay::idle() {
  if (!waiting_ || renderer_.screenAhead() || !presentDue()) return;
  if (timingsEnabled()) {
    const int64_t wall = wallMicros(), cpu = processCpuMicros();
    showScreenTimed(true);
    countPresent();
    // Shown late, but counted with the frame it belongs to; not as game time.
    lastFlipWall_ += wallMicros() - wall;
    lastFlipCpu_ += processCpuMicros() - cpu;
    return;
  }
  showScreen(false, true);
}

void GlDisplay::hideMouse() {
  if (window_->mode() != WindowMode::Offscreen) SDL_ShowCursor(SDL_DISABLE);
}

bool GlDisplay::screenshot(const std::string& path) {
  std::vector<uint8_t> rgba;
  if (!readPixels(rgba)) return false;
  return writePng(path, rgba.data(), renderer_.screenWidth(), renderer_.screenHeight());
}

bool GlDisplay::readPixels(std::vector<uint8_t>& rgba) {
  window_->makeCurrent();
  return renderer_.readPixels(rgba);
}

void GlDisplay::finish() {
  window_->makeCurrent();
  renderer_.finish();
}

}  // namespace bf
