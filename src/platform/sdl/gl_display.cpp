#include "platform/sdl/gl_display.h"

#include <SDL.h>

#include "platform/image.h"

namespace bf {

namespace {

// How often flip looks for textures of images that left the store.
constexpr int kFlipsBetweenTextureSweeps = 600;

}  // namespace

GlDisplay::GlDisplay(std::shared_ptr<SdlWindow> window, std::string& error)
    : window_(std::move(window)) {
  window_->makeCurrent();
  renderer_.init(sdlGlProcAddress, window_->screenWidth(), window_->screenHeight(), error);
  if (window_->mode() != WindowMode::Offscreen) window_->setRepaint([this] { showScreen(); });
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
  window_->show();
  return true;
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

void GlDisplay::showScreen() {
  window_->makeCurrent();
  int width = 0, height = 0;
  window_->drawableSize(width, height);
  renderer_.present(width, height);
  window_->swap();
}

void GlDisplay::flip() {
  if (window_->mode() == WindowMode::Offscreen) {
    window_->makeCurrent();
    renderer_.submit();
  } else {
    showScreen();
  }
  if (++flips_ % kFlipsBetweenTextureSweeps == 0) renderer_.forgetStaleTextures();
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
