// A seed that differs from one launch of the program to the next.
#pragma once

#include <cstdint>

namespace bf {

// A non-negative 31-bit number from the system's entropy, mixed with the
// real-time clock's nanoseconds and the process id (either alone would do;
// together they still differ when one source is missing or coarse).
int32_t freshSeed();

}  // namespace bf
