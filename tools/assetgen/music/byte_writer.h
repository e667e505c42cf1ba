// Little-endian byte output for the module writers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

class ByteWriter {
 public:
  void u8(int value) { bytes_.push_back(static_cast<uint8_t>(value)); }
  void u16(int value) {
    u8(value & 0xff);
    u8((value >> 8) & 0xff);
  }
  void u32(uint32_t value) {
    u16(static_cast<int>(value & 0xffff));
    u16(static_cast<int>(value >> 16));
  }
  // Text padded with `pad` (or cut) to exactly `size` bytes.
  void text(const std::string& value, size_t size, char pad = 0) {
    for (size_t i = 0; i < size; ++i) u8(i < value.size() ? value[i] : pad);
  }
  void zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }
  // Overwrites a 16- or 32-bit field written earlier.
  void patch16(size_t at, int value) {
    bytes_[at] = static_cast<uint8_t>(value & 0xff);
    bytes_[at + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
  }
  void patch32(size_t at, uint32_t value) {
    patch16(at, static_cast<int>(value & 0xffff));
    patch16(at + 2, static_cast<int>(value >> 16));
  }
  void append(const std::vector<uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace assetgen
