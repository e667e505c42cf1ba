// Shared helpers for the audio tests: the generated data files, damaged copies
// of them written to a scratch folder, and libopenmpt queries.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace bf::test {

// Paths of the generated files, e.g. dataFile("sound/pop.ogg").
std::string dataFile(const std::string& relative);
std::vector<char> readBytes(const std::string& path);
// Writes bytes to a file in a per-process scratch folder and returns its path.
std::string scratchFile(const std::string& name, const std::vector<char>& bytes);
// The first `fraction` of the bytes.
std::vector<char> truncated(const std::vector<char>& bytes, double fraction);
// A copy with one byte changed at `offset`.
std::vector<char> flipped(std::vector<char> bytes, size_t offset);
// A mono 16-bit 22050 Hz WAV file holding a short tone.
std::vector<char> waveFile(int frames);
// Bytes from a fixed-seed generator (never a valid file).
std::vector<char> noise(size_t count, uint32_t seed);

}  // namespace bf::test
