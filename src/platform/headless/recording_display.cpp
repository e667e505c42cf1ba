// The draw-call recorder.
#include "platform/headless/headless.h"

namespace bf {

bool RecordingDisplay::open(int width, int height) {
  // With no display behind it, opening simply succeeds.
  return forward_ ? forward_->open(width, height) : true;
}

void RecordingDisplay::record(DrawCall call) {
  if (limit_ == 0) return;
  // Dropping half at once spares moving the whole list on each later call: at a limit of 10, the
  // eleventh call first removes the oldest five.
  if (calls_.size() >= limit_) calls_.erase(calls_.begin(), calls_.begin() + calls_.size() / 2);
  calls_.push_back(std::move(call));
}

void RecordingDisplay::drawImage(const Image& image, int handle, float x, float y, int frame,
                                 const DrawState& state) {
  // A recorder that keeps nothing does not build the record either.
  if (limit_ != 0) {
    DrawCall call;
    call.kind = DrawCall::Kind::Image;
    call.image = handle;
    call.x = x;
    call.y = y;
    call.frame = frame;
    call.state = state;
    record(std::move(call));
  }
  if (forward_) forward_->drawImage(image, handle, x, y, frame, state);
}

void RecordingDisplay::drawText(const std::string& text, float x, float y, const DrawState& state) {
  DrawCall call;
  call.kind = DrawCall::Kind::Text;
  call.text = text;
  call.x = x;
  call.y = y;
  call.state = state;
  record(std::move(call));
  if (forward_) forward_->drawText(text, x, y, state);
}

void RecordingDisplay::setViewport(const Viewport& viewport) {
  DrawCall call;
  call.kind = DrawCall::Kind::Viewport;
  call.viewport = viewport;
  record(std::move(call));
  if (forward_) forward_->setViewport(viewport);
}

void RecordingDisplay::flip() {
  DrawCall call;
  call.kind = DrawCall::Kind::Flip;
  // The flip is stored after the calls of its frame and so marks that frame's end;
  // callsSinceFlip() and lastFrame() search for these marks.
  record(std::move(call));
  ++flips_;
  if (forward_) forward_->flip();
}

bool RecordingDisplay::screenshot(const std::string& path) {
  // Recorded calls hold no pixels, so without a forward display this returns false.
  return forward_ && forward_->screenshot(path);
}

bool RecordingDisplay::readPixels(std::vector<uint8_t>& rgba) {
  return forward_ && forward_->readPixels(rgba);
}

std::vector<DrawCall> RecordingDisplay::callsSinceFlip() const {
  // Walks back from the end to just after the latest flip. Right after a flip the result is empty;
  // with no flip recorded it is everything kept.
  size_t start = calls_.size();
  while (start > 0 && calls_[start - 1].kind != DrawCall::Kind::Flip) --start;
  return {calls_.begin() + static_cast<std::ptrdiff_t>(start), calls_.end()};
}

std::vector<DrawCall> RecordingDisplay::lastFrame() const {
  // Walk back past the last flip to the one before it.
  size_t end = calls_.size();
  while (end > 0 && calls_[end - 1].kind != DrawCall::Kind::Flip) --end;
  // No flip is recorded, so no frame has finished.
  if (end == 0) return {};
  size_t start = end - 1;
  while (start > 0 && calls_[start - 1].kind != DrawCall::Kind::Flip) --start;
  // For Flip, A, B, Flip, C, end is 4 and start is 1, which gives A and B without either flip. If
  // the earlier flip is absent, the frame starts at the oldest call kept.
  return {calls_.begin() + static_cast<std::ptrdiff_t>(start),
          calls_.begin() + static_cast<std::ptrdiff_t>(end - 1)};
}

}  // namespace bf
