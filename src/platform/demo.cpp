#include "platform/demo.h"

#include "platform/platform.h"

namespace bf {

int DemoInput::keyHit(int key) { return key == kKeyEscape ? real_->keyHit(key) : 0; }

bool DemoInput::takeover() {
  bool taken = real_->keysHit() != 0;
  for (int button : {kMouseLeft, kMouseRight, kMouseMiddle}) taken = real_->mouseHit(button) != 0 || taken;
  return taken;
}

void DemoDisplay::flip() {
  // The whole viewport, so the word sits in the screen's corner whatever the game set.
  inner_->setViewport(Viewport{});
  inner_->drawText("DEMO  \xc2\xb7  click to play", 4, 446, DrawState{});
  inner_->flip();
}

}  // namespace bf
