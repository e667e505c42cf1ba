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
  // Ends the frame. Window: shows it at once (rasterised, scaled into the
  // window, swapped without vsync) when it answers the hand (inputChanged) or
  // no frame was shown for one display refresh; otherwise it waits, and a
  // later flip or idle() shows the newest frame instead. Offscreen: nothing is
  // shown, and nothing is drawn until the pixels are read or a later frame
  // needs this one underneath.
  void flip() override;
  // Shows a frame that has been waiting for the display refresh, once it is due.
  void idle() override;
  void inputChanged() override { answersHand_ = true; }
  void hideMouse() override;
  // The screen is taken out of the window first, while its back buffer still holds it.
  bool setFullScreen(bool on) override;
  bool screenshot(const std::string& path) override;
  bool readPixels(std::vector<uint8_t>& rgba) override;

  // Blocks until the GPU is done (benchmarks).
  void finish();
  GlRenderer& renderer() { return renderer_; }

 private:
  // Rasterises the frames ended so far, draws the screen (or with `whole`
  // false only what changed) into the window, letterboxed, and swaps.
  // A frame shown `onBeat` books the next refresh; one shown for the hand's
  // sake keeps to no beat and moves none.
  void showScreen(bool whole, bool onBeat);
  // showScreen, waiting for each stage and adding its cost to the --timings report.
  void showScreenTimed(bool onBeat);
  // True when a frame may be shown now: one display refresh after the last swap.
  bool presentDue() const;
  // A swap happened: the next frame waits for the next refresh. Frames that
  // changed nothing swap nothing and book nothing.
  void bookPresent();
  double refreshMs_ = 1000.0 / 60.0;
  double nextPresentMs_ = 0.0;
  // Whether the window keeps its back buffer is found out once the first
  // frame is on screen, so the check does not hold that frame back.
  bool backBufferChecked_ = false;
  void checkBackBufferOnce(int width, int height);
  bool waiting_ = false;  // an ended frame is not shown yet
  // The frame being drawn read new input: it is shown at its flip, whatever
  // the refresh's beat (which it leaves as it is).
  bool answersHand_ = false;
  int64_t lastFlipWall_ = 0, lastFlipCpu_ = 0;
  std::shared_ptr<SdlWindow> window_;
  GlRenderer renderer_;
  int flips_ = 0;
};

}  // namespace bf
