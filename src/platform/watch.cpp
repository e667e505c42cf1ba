#include "platform/watch.h"

namespace bf {

void WatchDisplay::flip() {
  if (skipping_) return;
  // The whole viewport, so the label sits in the screen's corner whatever the game set.
  inner_->setViewport(Viewport{});
  if (!label_.empty()) inner_->drawText(label_, 4, 446, DrawState{});
  inner_->flip();
}

}  // namespace bf
