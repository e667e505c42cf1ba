// The Input service over SDL events: the pointer in 640x480 screen
// coordinates through the window's letterbox, three buttons and three keys.
#pragma once

#include <memory>
#include <utility>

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
  // Keeps the position; the system pointer follows unless the game let it go
  // (a paused game must not pull the free pointer back into its window).
  void moveMouse(int x, int y) override;
  bool quitRequested() override { return quit_; }
  int focusLost() override { return std::exchange(focusLosses_, 0); }
  int keysHit() override { return std::exchange(otherKeyHits_, 0); }
  // Grabs the pointer in the window at the game's pointer position, or lets it go.
  void setPointerConfined(bool confined) override;

  // Applies one event (pump uses it; tests feed events directly).
  void handle(const SDL_Event& event);

 private:
  void pointTo(int windowX, int windowY);
  void warpSystemPointer();
  std::shared_ptr<SdlWindow> window_;
  int x_ = 0, y_ = 0;
  int down_[4] = {};
  int buttonHits_[4] = {};
  int escapeHits_ = 0, pauseHits_ = 0, gHits_ = 0;
  bool quit_ = false;
  int focusLosses_ = 0;
  int otherKeyHits_ = 0;
  bool confined_ = false;  // the window holds the system pointer
  bool released_ = false;  // the game let the pointer go (paused, game over)
};

}  // namespace bf
