#include "player/plate.h"

#include <algorithm>

#include "entities/comfort_drawing.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "player/name_text.h"

namespace bf {
namespace {

constexpr float kGlyphWidth = 8.0f;
// The plate reaches this far past the text: capitals stand on rows 3 to 12 of
// the 16, so two rows above and two below centre them, and descenders fit.
constexpr float kPadX = 6.0f, kPadTop = 2.0f, kPadBottom = 2.0f;
constexpr float kGlyphHeight = 16.0f;

}  // namespace

void drawTextOnPlate(const std::string& text, float x, float y, float opacity, size_t characters) {
  const DrawState textState = currentDrawState();
  const float shown = float(std::max(characterCount(text), characters)) * kGlyphWidth;
  // A wider plate keeps the text in its middle.
  const float left = x - kPadX - (shown - float(characterCount(text)) * kGlyphWidth) / 2.0f;
  const float top = y - kPadTop;
  const float width = shown + 2.0f * kPadX, height = kGlyphHeight + kPadTop + kPadBottom;
  // The face lets a little of the edge's colour through, never the bricks'.
  drawPlate(left, top, width, height, std::clamp(opacity, 0.0f, 1.0f) * textState.alpha);

  restoreDrawState(textState);
  drawText(text, x, y);
}

void drawCentredOnPlate(const std::string& text, float y, float opacity, size_t characters) {
  drawTextOnPlate(text, float(320 - 4 * int(characterCount(text))), y, opacity, characters);
}

}  // namespace bf
