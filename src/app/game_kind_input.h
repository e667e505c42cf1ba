// The kind of each new game a program plays: the seed it asks for (the day's,
// a typed one, a raced game's) and whether it is a fair game.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "platform/services.h"

namespace bf {

// Answers a new game's seed question with the seed its kind asks for (the
// day's seed for a daily game, a seed the player typed), else as the input
// below does. It may also press Escape once, for a program that opens on its
// menu: the game's journal then keeps that Escape like any other.
class GameKindInput : public Input {
 public:
  explicit GameKindInput(std::shared_ptr<Input> inner) : inner_(std::move(inner)) {}
  std::optional<int64_t> seed;
  // The next game is a fair one (a daily game, a race of a fair game).
  bool fair = false;
  bool escapeOnce = false;
  void pump() override { inner_->pump(); }
  int mouseX() override { return inner_->mouseX(); }
  int mouseY() override { return inner_->mouseY(); }
  int mouseDown(int button) override { return inner_->mouseDown(button); }
  int mouseHit(int button) override { return inner_->mouseHit(button); }
  int keyHit(int key) override {
    const int hits = inner_->keyHit(key);
    if (key != kKeyEscape || !escapeOnce) return hits;
    escapeOnce = false;
    return hits + 1;
  }
  void flushMouse() override { inner_->flushMouse(); }
  void moveMouse(int x, int y) override { inner_->moveMouse(x, y); }
  bool quitRequested() override { return inner_->quitRequested(); }
  void clearQuitRequest() override { inner_->clearQuitRequest(); }
  int focusLost() override { return inner_->focusLost(); }
  int typedCharacter() override { return inner_->typedCharacter(); }
  int outsideFact(int question, int value) override {
    if (question == kFactFreshSeed && seed) return int(*seed);
    if (question == kFactFairGame) return fair ? 1 : 0;
    return inner_->outsideFact(question, value);
  }
  void setTextInput(bool on) override { inner_->setTextInput(on); }
  int keysHit() override { return inner_->keysHit(); }
  void setPointerConfined(bool confined) override { inner_->setPointerConfined(confined); }
  void setInputOptions(const InputOptions& options) override { inner_->setInputOptions(options); }
  void setMenuMode(bool on) override { inner_->setMenuMode(on); }
  std::string takePressedKeyName() override { return inner_->takePressedKeyName(); }

 private:
  std::shared_ptr<Input> inner_;
};

}  // namespace bf
