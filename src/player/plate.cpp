#include "player/plate.h"

#include <algorithm>

#include "platform/platform.h"
#include "platform/services.h"
#include "player/name_text.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr float kGlyphWidth = 8.0f;
// The plate reaches this far past the text: capitals stand on rows 3 to 12 of
// the 16, so two rows above and two below centre them, and descenders fit.
constexpr float kPadX = 6.0f, kPadTop = 2.0f, kPadBottom = 2.0f;
constexpr float kGlyphHeight = 16.0f;

// The backdrop, tinted and squeezed to the rectangle (left, top, width, height).
void drawBackdropRect(float left, float top, float width, float height) {
  const int backdrop = game().backgroundImage;
  const int w = imageWidth(backdrop), h = imageHeight(backdrop);
  if (w <= 0 || h <= 0) return;
  setScale(width / float(w), height / float(h));
  drawImage(backdrop, left + width / 2.0f, top + height / 2.0f, 0);
}

}  // namespace

void drawTextOnPlate(const std::string& text, float x, float y, float opacity, size_t characters) {
  const DrawState textState = currentDrawState();
  const float shown = float(std::max(characterCount(text), characters)) * kGlyphWidth;
  // A wider plate keeps the text in its middle.
  const float left = x - kPadX - (shown - float(characterCount(text)) * kGlyphWidth) / 2.0f;
  const float top = y - kPadTop;
  const float width = shown + 2.0f * kPadX, height = kGlyphHeight + kPadTop + kPadBottom;
  const float alpha = std::clamp(opacity, 0.0f, 1.0f) * textState.alpha;
  setBlend(kBlendAlpha);
  setRotation(0.0f);
  setAlpha(alpha);
  // The edge's colour under the whole plate, then the plate's face one pixel
  // in: the face lets a little of the edge's colour through, never the bricks'.
  setColor(104, 114, 140);
  drawBackdropRect(left, top, width, height);
  setColor(16, 18, 24);
  drawBackdropRect(left + 1.0f, top + 1.0f, width - 2.0f, height - 2.0f);

  setColor(textState.red, textState.green, textState.blue);
  setAlpha(textState.alpha);
  setBlend(textState.blend);
  setRotation(textState.rotation);
  setScale(textState.scaleX, textState.scaleY);
  drawText(text, x, y);
}

void drawCentredOnPlate(const std::string& text, float y, float opacity, size_t characters) {
  drawTextOnPlate(text, float(320 - 4 * int(characterCount(text))), y, opacity, characters);
}

}  // namespace bf
