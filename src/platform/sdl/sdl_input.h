// The Input service over SDL events: the pointer in 640x480 screen
// coordinates through the window's letterbox, three buttons and three keys.
#pragma once

#include <memory>

#include "platform/services.h"

union SDL_Event;

namespace bf {

class SdlWindow;

class SdlInput : public Input {
 public:
  explicit SdlInput(std::shared_ptr<SdlWindow> window);
  // Reads every pending SDL event.
  void pump() override;
  int mouseX() override { return x_; }
  int mouseY() override { return y_; }
  int mouseDown(int button) override;
  int mouseHit(int button) override;
  int keyHit(int key) override;
  void flushMouse() override;
  // Keeps the position even where the system pointer cannot be moved.
  void moveMouse(int x, int y) override;
  bool quitRequested() override { return quit_; }

  // Applies one event (pump uses it; tests feed events directly).
  void handle(const SDL_Event& event);

 private:
  void pointTo(int windowX, int windowY);
  std::shared_ptr<SdlWindow> window_;
  int x_ = 0, y_ = 0;
  int down_[4] = {};
  int buttonHits_[4] = {};
  int escapeHits_ = 0, pauseHits_ = 0, gHits_ = 0;
  bool quit_ = false;
};

}  // namespace bf
