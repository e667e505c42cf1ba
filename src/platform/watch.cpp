#include "platform/watch.h"

#include <algorithm>

#include "platform/image.h"
#include "platform/stop_signals.h"

namespace bf {
namespace {

// Glyph 127 of the font is a solid block: a row of them is the label's box.
constexpr char kSolidGlyph = '\x7f';
constexpr int kGlyphWidth = 8, kGlyphHeight = 16;
constexpr int kScreenWidth = 640, kScreenHeight = 480;
// The box's top edge is the screen's; the text stands a pixel below it, and
// the box reaches four pixels past the text on each side (the HUD's score and
// level text, at y 1 to 17, end 140 pixels from the screen's sides at most).
constexpr int kLabelTop = 0, kTextTop = 1, kBoxMargin = 4;
static_assert(2 * kBoxMargin == kGlyphWidth, "the box is one block wider than the label");
// Kept draws of skipped frames beyond this many are dropped (a game drawing
// that much without covering the screen shows its next shown frame instead).
constexpr size_t kMostKept = 50000;

size_t codePoints(const std::string& text) {
  size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

}  // namespace

Viewport WatchDisplay::labelBox(size_t characters) {
  const int width = int(characters) * kGlyphWidth + 2 * kBoxMargin;
  return Viewport{(kScreenWidth - width) / 2, kLabelTop, width, kTextTop + kGlyphHeight + 1};
}

void WatchDisplay::drawLabel() {
  if (label_.empty()) return;
  // The whole viewport, so the label sits at the screen's top whatever the game set.
  inner_->setViewport(Viewport{});
  // Never narrower than a label shown before, so the box hides it whole.
  widest_ = std::max(widest_, codePoints(label_));
  const size_t characters = widest_;
  const Viewport box = labelBox(characters);
  DrawState dark;
  dark.red = 16, dark.green = 18, dark.blue = 24;
  // The box: two rows of blocks, one more than the label has characters.
  const std::string blocks(characters + 1, kSolidGlyph);
  inner_->drawText(blocks, float(box.x), float(box.y), dark);
  inner_->drawText(blocks, float(box.x), float(box.y + box.height - kGlyphHeight), dark);
  inner_->drawText(label_, float(box.x + kBoxMargin), float(kTextTop), DrawState{});
  inner_->setViewport(viewport_);
  shownLabel_ = label_;
}

bool WatchDisplay::coversScreen(const Image& image, int frame, float x, float y, const DrawState& state) {
  if (viewport_.x != 0 || viewport_.y != 0 || viewport_.width != kScreenWidth || viewport_.height != kScreenHeight)
    return false;
  if (state.rotation != 0.0f || state.scaleX < 1.0f || state.scaleY < 1.0f) return false;
  if (state.blend != 2 && !(state.blend == 3 && state.alpha >= 1.0f) && state.blend != 1) return false;
  const float left = x - image.handleX * state.scaleX, top = y - image.handleY * state.scaleY;
  if (left > 0.0f || top > 0.0f || left + float(image.frameWidth) * state.scaleX < float(kScreenWidth) ||
      top + float(image.frameHeight) * state.scaleY < float(kScreenHeight))
    return false;
  if (state.blend == 2) return true;  // replaces what was there, whatever its alpha
  // Every pixel of the frame solid (looked at once per picture and version).
  auto& known = opaque_[&image];
  if (known.first != image.version) {
    known.first = image.version;
    known.second = false;
    if (frame >= 0 && frame < image.frameCount && !image.rgba.empty()) {
      const int left0 = image.frameLeft(frame), top0 = image.frameTop(frame);
      bool solid = true;
      for (int row = 0; row < image.frameHeight && solid; ++row)
        for (int column = 0; column < image.frameWidth && solid; ++column)
          solid = image.rgba[(size_t(top0 + row) * size_t(image.width) + size_t(left0 + column)) * 4 + 3] == 255;
      known.second = solid;
    }
  }
  return known.second;
}

void WatchDisplay::drawKept(bool covering) {
  if (!covering) {
    for (const Kept& draw : kept_) {
      inner_->setViewport(draw.viewport);
      if (draw.image != nullptr)
        inner_->drawImage(*draw.image, draw.handle, draw.x, draw.y, draw.frame, draw.state);
      else
        inner_->drawText(draw.text, draw.x, draw.y, draw.state);
    }
    inner_->setViewport(viewport_);
  }
  kept_.clear();
  keptTooMany_ = false;
}

void WatchDisplay::drawImage(const Image& image, int handle, float x, float y, int frame,
                             const DrawState& state) {
  if (!seen_) return;
  const bool covers = coversScreen(image, frame, x, y, state);
  if (skipping_) {
    if (covers) drawKept(true);
    if (kept_.size() >= kMostKept) keptTooMany_ = true;
    if (!keptTooMany_) kept_.push_back(Kept{&image, handle, frame, x, y, {}, state, viewport_});
    return;
  }
  // The kept draws lie under this frame's, unless it starts by covering them.
  if (!kept_.empty()) drawKept(covers);
  inner_->drawImage(image, handle, x, y, frame, state);
}

void WatchDisplay::drawText(const std::string& text, float x, float y, const DrawState& state) {
  if (!seen_) return;
  if (skipping_) {
    if (kept_.size() >= kMostKept) keptTooMany_ = true;
    if (!keptTooMany_) kept_.push_back(Kept{nullptr, 0, 0, x, y, text, state, viewport_});
    return;
  }
  if (!kept_.empty()) drawKept(false);
  inner_->drawText(text, x, y, state);
}

void WatchDisplay::setViewport(const Viewport& viewport) {
  viewport_ = viewport;
  if (!skipping_) inner_->setViewport(viewport);
}

void WatchDisplay::flip() {
  flipped_ = true;
  if (skipping_) return;
  if (!kept_.empty()) drawKept(false);
  drawLabel();
  inner_->flip();
  anyShown_ = true;
}

void WatchDisplay::frameEnded() {
  const bool flipped = std::exchange(flipped_, false);
  if (flipped || kept_.empty() || keptTooMany_) return;
  // The game went still after skipped frames: show what they drew.
  drawKept(false);
  drawLabel();
  inner_->inputChanged();
  inner_->flip();
  anyShown_ = true;
}

void WatchDisplay::showLabel() {
  if (!anyShown_ || label_ == shownLabel_) return;
  drawLabel();
  // It answers a key: shown now, not at the display's next refresh.
  inner_->inputChanged();
  inner_->flip();
}

void WatchPace::sleepUntilPast(int targetMs) {
  catchUp();
  const double past = double(targetMs) + 1.0;
  if (reading_ >= past) return;
  if (unseen_ || rate_ <= 0.0) {
    // Unseen frames take no time; a paused viewer's clock does not wait.
    if (unseen_) reading_ = past;
    return;
  }
  // The real moment this clock reads `past`, slept to (a clock that cannot
  // tell sleeps a little at a time); a stop signal ends the wait.
  const int realPast = real_ + int(std::ceil((past - reading_) / rate_));
  while (reading_ < past && !stopSignalled()) {
    inner_->sleepUntilPast(realPast - 1);
    catchUp();
    if (real_ >= realPast) break;  // whole milliseconds of the real clock, rounded
  }
}

}  // namespace bf
