// The Input service over SDL events: the pointer in 640x480 screen
// coordinates through the window's letterbox, three buttons, the game's keys
// and the player's comfort keys, and typed text while text entry is on.
#pragma once

#include <deque>
#include <map>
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
  void setTextInput(bool on) override;
  int typedCharacter() override;
  // A fresh seed for kFactFreshSeed; `value` for every other question.
  int outsideFact(int question, int value) override;

  // Applies one event (pump uses it; tests feed events directly).
  void handle(const SDL_Event& event);

 private:
  void pointTo(int windowX, int windowY);
  void warpSystemPointer();
  std::shared_ptr<SdlWindow> window_;
  int x_ = 0, y_ = 0;
  int down_[4] = {};
  int buttonHits_[4] = {};
  void queueTyped(const char* utf8);
  std::map<int, int> keyHits_;  // by the game's key code; kKeyAny counts every key
  bool textInput_ = false;
  std::deque<int> typed_;
  bool quit_ = false;
  int focusLosses_ = 0;
  int otherKeyHits_ = 0;
  bool confined_ = false;  // the window holds the system pointer
  bool released_ = false;  // the game let the pointer go (paused, game over)
};

}  // namespace bf
