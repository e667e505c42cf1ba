#include "platform/audio/sample_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace bf {

namespace {

constexpr size_t kPageHeaderSize = 27;
constexpr uint8_t kEndOfStream = 0x04;

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, no reflection, zero start.
std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04c11db7u : r << 1;
    table[i] = r;
  }
  return table;
}

uint32_t pageCrc(const uint8_t* page, size_t size) {
  static const std::array<uint32_t, 256> table = makeCrcTable();
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    // The stored checksum (bytes 22..25) counts as zero.
    uint8_t byte = (i >= 22 && i < 26) ? 0 : page[i];
    crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
  }
  return crc;
}

}  // namespace

bool readWholeFile(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool isOggStream(const std::vector<char>& bytes) {
  return bytes.size() >= 4 && bytes[0] == 'O' && bytes[1] == 'g' && bytes[2] == 'g' &&
         bytes[3] == 'S';
}

bool isWaveFile(const std::vector<char>& bytes) {
  return bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WAVE", 4) == 0;
}

bool oggStreamIntact(const std::vector<char>& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t at = 0;
  uint8_t lastFlags = 0;
  while (at < bytes.size()) {
    if (bytes.size() - at < kPageHeaderSize) return false;
    const uint8_t* page = data + at;
    if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S' || page[4] != 0)
      return false;
    size_t segments = page[26];
    if (bytes.size() - at < kPageHeaderSize + segments) return false;
    size_t body = 0;
    for (size_t i = 0; i < segments; ++i) body += page[kPageHeaderSize + i];
    size_t size = kPageHeaderSize + segments + body;
    if (bytes.size() - at < size) return false;
    uint32_t stored = page[22] | (page[23] << 8) | (page[24] << 16) |
                      (static_cast<uint32_t>(page[25]) << 24);
    if (pageCrc(page, size) != stored) return false;
    lastFlags = page[5];
    at += size;
  }
  return at > 0 && (lastFlags & kEndOfStream) != 0;
}

}  // namespace bf
