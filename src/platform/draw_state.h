// The global drawing state: what the next drawImage or drawText draws with.
// Plain C++, so that the setters of platform.h can be inline: the game sets
// rotation and alpha thousands of times a frame.
#pragma once

#include <cstdint>

namespace bf {

struct DrawState {
  uint8_t red = 255, green = 255, blue = 255;
  float alpha = 1.0f;
  int blend = 3;
  float rotation = 0.0f;
  float scaleX = 1.0f, scaleY = 1.0f;
};

namespace detail {
// The state as the game last set it. Only the setters of platform.h and
// api.cpp write it; everyone else reads it through currentDrawState().
inline constinit DrawState drawState{};
}  // namespace detail

}  // namespace bf
