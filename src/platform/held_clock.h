// The game's clock with the time the player's menu showed taken out: while
// the menu is open the game's clock stands, and afterwards it goes on from
// where it stood, so a game (and its journal) sees a menu visit as a moment,
// not as a long stretch its replay would have to wait through.
#pragma once

#include <memory>
#include <utility>

#include "platform/services.h"

namespace bf {

class HeldClock : public Clock {
 public:
  explicit HeldClock(std::shared_ptr<Clock> inner) : inner_(std::move(inner)) {}
  // Stops the clock where it stands; release() lets it go on from there.
  void hold() {
    if (held_) return;
    held_ = true;
    heldAt_ = inner_->milliseconds();
  }
  void release() {
    if (!held_) return;
    held_ = false;
    offset_ += inner_->milliseconds() - heldAt_;
  }
  int milliseconds() override { return (held_ ? heldAt_ : inner_->milliseconds()) - offset_; }
  void sleepMs(int ms) override { inner_->sleepMs(ms); }
  void sleepUntilPast(int targetMs) override {
    if (held_) {
      inner_->sleepMs(1);
      return;
    }
    inner_->sleepUntilPast(targetMs + offset_);
  }
  void frameShown() override { inner_->frameShown(); }

 private:
  std::shared_ptr<Clock> inner_;
  bool held_ = false;
  int heldAt_ = 0;
  int offset_ = 0;
};

}  // namespace bf
