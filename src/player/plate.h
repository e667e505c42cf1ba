// The plate the short notes and labels stand on: dark, mostly opaque, with a
// lighter one-pixel edge, cut from the game's own backdrop picture, so that
// white text reads over white bricks.
#pragma once

#include <cstddef>
#include <string>

namespace bf {

// How opaque a plate is next to its text's alpha in play (the text fading
// fades its plate with it).
constexpr float kPlateOpacity = 0.85f;

// Draws `text` in the fixed font with its top-left corner at (x, y), with the
// drawing state as it is, on a plate `opacity` times as opaque as the text
// (1 covers what was there whole). The plate is at least `characters` wide.
// The drawing state is the caller's again afterwards.
void drawTextOnPlate(const std::string& text, float x, float y, float opacity = kPlateOpacity,
                     size_t characters = 0);
// The same, centred on the 640-pixel screen (and its plate with it).
void drawCentredOnPlate(const std::string& text, float y, float opacity = kPlateOpacity,
                        size_t characters = 0);

}  // namespace bf
