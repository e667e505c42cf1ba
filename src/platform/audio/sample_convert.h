// Turning the float music mix into the device's signed 16-bit samples.
#pragma once

namespace bf {

// Clamps each value to -1..1 and scales it to a 16-bit sample.
void floatToS16(const float* in, short* out, int count);

}  // namespace bf
