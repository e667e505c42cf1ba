// Typed text arrives as UTF-8; the input services hand it out one code point
// at a time.
#pragma once

#include <string_view>
#include <vector>

namespace bf {

// The code points of `utf8`; broken sequences are skipped.
std::vector<int> utf8CodePoints(std::string_view utf8);

}  // namespace bf
