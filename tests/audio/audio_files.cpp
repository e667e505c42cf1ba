/*
 * Supplies audio tests with input bytes, either read from the data folder, damaged in memory or
 * generated from scratch. The byte helpers only return vectors; a separate step writes such a
 * vector to disk and hands back a path for code that loads by file name. Those files share one
 * folder named after the process id, so test programs running side by side stay apart, and it is
 * deleted after the last test.
 */
#include "audio/audio_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

namespace bf::test {

namespace {

std::filesystem::path scratchDir() {
  return std::filesystem::temp_directory_path() /
         ("brickfall-audio-test-" + std::to_string(::getpid()));
}

// Removes the scratch folder when the test program ends.
class ScratchCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(scratchDir(), ec);
  }
};

// Registers during static initialisation, before the tests run; the framework takes ownership of
// the object.
const auto* const kCleanup = ::testing::AddGlobalTestEnvironment(new ScratchCleanup);

}  // namespace

std::string dataFile(const std::string& relative) {
  return (std::filesystem::path(BRICKFALL_DATA_DIR) / relative).string();
}

std::vector<char> readBytes(const std::string& path) {
  // A file that cannot be opened yields an empty vector, not an error.
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string scratchFile(const std::string& name, const std::vector<char>& bytes) {
  auto dir = scratchDir();
  std::filesystem::create_directories(dir);
  auto path = dir / name;
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::vector<char> truncated(const std::vector<char>& bytes, double fraction) {
  return std::vector<char>(bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * fraction));
}

std::vector<char> flipped(std::vector<char> bytes, size_t offset) {
  // An offset past the end throws; XOR with a nonzero value guarantees the byte really changes.
  bytes.at(offset) = static_cast<char>(bytes[offset] ^ 0x5a);
  return bytes;
}

std::vector<char> waveFile(int frames) {
  std::vector<char> bytes;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto u16 = [&](uint32_t v) {
    for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
  tag("RIFF");
  // Counts everything after this field: 100 frames give 200 data bytes, so 236 here and 244 in the
  // file.
  u32(36 + 2 * static_cast<uint32_t>(frames));
  tag("WAVE");
  tag("fmt ");
  u32(16), u16(1), u16(1), u32(22050), u32(44100), u16(2), u16(16);
  tag("data");
  u32(2 * static_cast<uint32_t>(frames));
  for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>((i % 50 < 25) ? 8000 : -8000));
  return bytes;
}

std::vector<char> noise(size_t count, uint32_t seed) {
  std::vector<char> bytes(count);
  for (char& byte : bytes) {
    seed = seed * 1664525u + 1013904223u;
    // Takes the top byte because the low bits of such a generator repeat after short cycles.
    byte = static_cast<char>(seed >> 24);
  }
  return bytes;
}

}  // namespace bf::test
