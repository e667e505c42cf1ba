// The Display service over an SdlWindow and the GL renderer.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gl/renderer.h"
#include "platform/sdl/window.h"
#include "platform/services.h"

namespace bf {

class GlDisplay : public Display {
 public:
  // Builds the renderer in the window's context; check ready() afterwards.
  GlDisplay(std::shared_ptr<SdlWindow> window, std::string& error);
  ~GlDisplay() override;
  bool ready() const { return renderer_.ready(); }

  // Shows the window; false unless asked for the renderer's screen size.
  bool open(int width, int height) override;
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state) override;
  void drawText(const std::string& text, float x, float y, const DrawState& state) override;
  void setViewport(const Viewport& viewport) override;
  // Window: scales the screen into the window and swaps without vsync.
  // Offscreen: sends the queued drawing to the GPU and lets it start (no swap does).
  void flip() override;
  void hideMouse() override;
  bool setFullScreen(bool on) override { return window_->setFullScreen(on); }
  bool screenshot(const std::string& path) override;
  bool readPixels(std::vector<uint8_t>& rgba) override;

  // Blocks until the GPU is done (benchmarks).
  void finish();
  GlRenderer& renderer() { return renderer_; }

 private:
  // Draws the screen into the window, letterboxed, and swaps.
  void showScreen();
  std::shared_ptr<SdlWindow> window_;
  GlRenderer renderer_;
  int flips_ = 0;
};

}  // namespace bf
