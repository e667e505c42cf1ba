/*
 * Walks the offsets and sizes that an XM or IT file declares and answers whether the parts they
 * describe lie inside its bytes. The public functions look at the opening text and pick the walk
 * for it. Both walks read through Reader, whose has() must approve a range before the unchecked
 * number reads touch it. Positions are kept in 64 bits, so sums of 32-bit sizes taken from the
 * file cannot wrap round to a small value that passes.
 */
#include "platform/audio/module_check.h"

#include <cstdint>
#include <cstring>

namespace bf {

namespace {

// Bounds-checked little-endian reads over the file's bytes.
class Reader {
 public:
  explicit Reader(const std::vector<char>& bytes) : bytes_(bytes) {}
  // Subtracts instead of adding, so a huge count cannot overflow: with 12 bytes, has(10, 5)
  // compares 5 with the 2 left and fails.
  bool has(uint64_t at, uint64_t count) const {
    return at <= bytes_.size() && count <= bytes_.size() - at;
  }
  // The cast comes first because char may be signed: 0xF0 would otherwise widen to 0xFFFFFFF0.
  uint32_t u8(uint64_t at) const { return static_cast<uint8_t>(bytes_[at]); }
  uint32_t u16(uint64_t at) const { return u8(at) | (u8(at + 1) << 8); }
  uint32_t u32(uint64_t at) const { return u16(at) | (u16(at + 2) << 16); }
  bool startsWith(const char* text) const {
    size_t length = std::strlen(text);
    return has(0, length) && std::memcmp(bytes_.data(), text, length) == 0;
  }

 private:
  const std::vector<char>& bytes_;
};

constexpr uint64_t kXmHeaderStart = 60;
constexpr uint64_t kItHeaderSize = 0xC0;
constexpr uint64_t kItSampleHeaderSize = 80;
constexpr uint64_t kItInstrumentHeaderSize = 554;

bool xmIntact(const Reader& file) {
  if (!file.has(kXmHeaderStart, 20)) return false;
  uint64_t at = kXmHeaderStart + file.u32(kXmHeaderStart);
  uint32_t patterns = file.u16(70);
  uint32_t instruments = file.u16(72);
  for (uint32_t p = 0; p < patterns; ++p) {
    if (!file.has(at, 9)) return false;
    at += file.u32(at) + file.u16(at + 7);
  }
  for (uint32_t i = 0; i < instruments; ++i) {
    if (!file.has(at, 29)) return false;
    uint64_t headerSize = file.u32(at);
    uint32_t samples = file.u16(at + 27);
    uint64_t sampleHeaderSize = samples > 0 && file.has(at, 33) ? file.u32(at + 29) : 0;
    // The sample count just read ends at byte 29, so a smaller header contradicts itself.
    if (headerSize < 29) return false;
    at += headerSize;
    // The samples' data follow all their headers, so the lengths are summed on the way and skipped
    // together.
    uint64_t data = 0;
    for (uint32_t s = 0; s < samples; ++s) {
      if (!file.has(at, 4)) return false;
      data += file.u32(at);
      at += sampleHeaderSize;
    }
    at += data;
  }
  // Tests the last instrument's data, which no later read would reach.
  return file.has(0, at);
}

bool itIntact(const Reader& file) {
  if (!file.has(0, kItHeaderSize)) return false;
  uint64_t orders = file.u16(0x20);
  uint64_t instruments = file.u16(0x22);
  uint64_t samples = file.u16(0x24);
  uint64_t patterns = file.u16(0x26);
  uint64_t table = kItHeaderSize + orders;
  if (!file.has(table, 4 * (instruments + samples + patterns))) return false;
  for (uint64_t i = 0; i < instruments; ++i) {
    uint64_t offset = file.u32(table + 4 * i);
    if (offset != 0 && !file.has(offset, kItInstrumentHeaderSize)) return false;
  }
  for (uint64_t s = 0; s < samples; ++s) {
    uint64_t header = file.u32(table + 4 * (instruments + s));
    if (header == 0) continue;
    if (!file.has(header, kItSampleHeaderSize)) return false;
    uint32_t flags = file.u8(header + 0x12);
    bool hasData = flags & 0x01;
    bool compressed = flags & 0x08;
    // The length doubles for each of the two flags: 1000 with both set gives 4000 bytes.
    uint64_t bytes = static_cast<uint64_t>(file.u32(header + 0x30)) * ((flags & 0x02) ? 2 : 1) *
                     ((flags & 0x04) ? 2 : 1);
    uint64_t pointer = file.u32(header + 0x48);
    // Compressed data has no declared size; it must at least start in the file.
    if (hasData && !file.has(pointer, compressed ? 1 : bytes)) return false;
  }
  for (uint64_t p = 0; p < patterns; ++p) {
    uint64_t offset = file.u32(table + 4 * (instruments + samples + p));
    if (offset == 0) continue;
    if (!file.has(offset, 8) || !file.has(offset + 8, file.u16(offset))) return false;
  }
  return true;
}

}  // namespace

bool moduleIntact(const std::vector<char>& bytes) {
  Reader file(bytes);
  if (file.startsWith("Extended Module: ")) return xmIntact(file);
  if (file.startsWith("IMPM")) return itIntact(file);
  return true;
}

bool isXmOrIt(const std::vector<char>& bytes) {
  const Reader file(bytes);
  return file.startsWith("Extended Module: ") || file.startsWith("IMPM");
}

}  // namespace bf
