// The services of a demo: the built-in player plays while the person watches.
// The input lets only Escape, a closed window and focus loss through to the
// game, and notices a click or any other key (the person taking over); the
// display writes "DEMO" small in a corner of every frame it shows.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"

namespace bf {

class DemoInput : public Input {
 public:
  explicit DemoInput(std::shared_ptr<Input> real) : real_(std::move(real)) {}
  void pump() override { real_->pump(); }
  int mouseX() override { return 320; }
  int mouseY() override { return 240; }
  int mouseDown(int) override { return 0; }
  int mouseHit(int) override { return 0; }
  int keyHit(int key) override;
  void flushMouse() override {}
  // The person's pointer is theirs: a demo never moves it.
  void moveMouse(int, int) override {}
  bool quitRequested() override { return real_->quitRequested(); }
  void clearQuitRequest() override { real_->clearQuitRequest(); }
  int focusLost() override { return real_->focusLost(); }
  int outsideFact(int question, int value) override { return real_->outsideFact(question, value); }
  void setInputOptions(const InputOptions& options) override { real_->setInputOptions(options); }
  void setMenuMode(bool on) override { real_->setMenuMode(on); }
  std::string takePressedKeyName() override { return real_->takePressedKeyName(); }

  // True when the person clicked or pressed a key other than Escape since the last call.
  bool takeover();

 private:
  std::shared_ptr<Input> real_;
};

class DemoDisplay : public Display {
 public:
  explicit DemoDisplay(std::shared_ptr<Display> inner) : inner_(std::move(inner)) {}
  bool open(int width, int height) override { return inner_->open(width, height); }
  void drawImage(const Image& image, int handle, float x, float y, int frame,
                 const DrawState& state) override {
    inner_->drawImage(image, handle, x, y, frame, state);
  }
  void drawText(const std::string& text, float x, float y, const DrawState& state) override {
    inner_->drawText(text, x, y, state);
  }
  void setViewport(const Viewport& viewport) override { inner_->setViewport(viewport); }
  // Writes "DEMO  ·  click to play" at the bottom left, white, then shows the frame.
  void flip() override;
  void idle() override { inner_->idle(); }
  void inputChanged() override { inner_->inputChanged(); }
  void hideMouse() override { inner_->hideMouse(); }
  bool screenshot(const std::string& path) override { return inner_->screenshot(path); }
  bool readPixels(std::vector<uint8_t>& rgba) override { return inner_->readPixels(rgba); }

 private:
  std::shared_ptr<Display> inner_;
};

}  // namespace bf
