/*
 * Turns float samples into 16-bit ones, clamping first so that 1.5 becomes 32767 without overflow.
 */
#include "platform/audio/sample_convert.h"

#include <algorithm>
#include <cmath>

namespace bf {

void floatToS16(const float* in, short* out, int count) {
  for (int i = 0; i < count; ++i) {
    float v = std::clamp(in[i], -1.0f, 1.0f);
    out[i] = static_cast<short>(std::lround(v * 32767.0f));
  }
}

}  // namespace bf
