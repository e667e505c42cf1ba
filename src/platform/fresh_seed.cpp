#include "platform/fresh_seed.h"

#include <time.h>
#include <unistd.h>

#include <random>

namespace bf {
namespace {

// SplitMix64's finaliser: every input bit reaches every output bit.
uint64_t mix(uint64_t z) {
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

uint64_t systemEntropy() {
  try {
    std::random_device device;
    return (uint64_t(device()) << 32) ^ device();
  } catch (...) {
    return 0;  // no entropy source: the clock and the process id remain
  }
}

}  // namespace

int32_t freshSeed() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  const uint64_t nanoseconds = uint64_t(now.tv_sec) * 1000000000ull + uint64_t(now.tv_nsec);
  const uint64_t value = mix(systemEntropy() ^ mix(nanoseconds) ^ mix(uint64_t(getpid()) << 20));
  return int32_t(value & 0x7fffffffu);
}

}  // namespace bf
