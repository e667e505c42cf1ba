/*
 * Vets sound files before a decoder gets them: a bounded read, a look at the opening bytes and,
 * for Ogg, a walk over the pages. oggStreamIntact tests page bounds, checksums and the end flag.
 * oggVorbisSeconds steps over the same pages without those checksums, so its answer is worth most
 * on a stream that has passed the first walk. damagedSoundFiles chains these checks over the sound
 * and music folders, reading each file into one shared buffer.
 */
#include "platform/audio/sample_file.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/ahead.h"
#include "platform/audio/module_check.h"
#include "platform/bounded_read.h"

namespace bf {

namespace {

constexpr size_t kPageHeaderSize = 27;
constexpr uint8_t kEndOfStream = 0x04;

// The Ogg page checksum: CRC-32 with polynomial 0x04c11db7, no reflection, zero start.
std::array<uint32_t, 256> makeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    // Runs the eight bits of i through the polynomial ahead of time, so pageCrc can take a whole
    // byte per step. For i = 1 the bit reaches the top after seven shifts and the entry is
    // 0x04c11db7.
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

bool readWholeFile(const std::string& path, size_t cap, std::vector<char>& bytes, std::string* why) {
  std::string reason;
  if (readFileBounded(path, cap, bytes, reason)) return true;
  if (why != nullptr) *why = reason;
  return false;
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
    // The segment table must be inside the file before its entries can be summed.
    if (bytes.size() - at < kPageHeaderSize + segments) return false;
    size_t body = 0;
    // The body is as long as the table's entries together: 255 and 45 give 300 bytes, and the page
    // is 27 + 2 + 300 = 329.
    for (size_t i = 0; i < segments; ++i) body += page[kPageHeaderSize + i];
    size_t size = kPageHeaderSize + segments + body;
    if (bytes.size() - at < size) return false;
    uint32_t stored = page[22] | (page[23] << 8) | (page[24] << 16) |
                      (static_cast<uint32_t>(page[25]) << 24);
    if (pageCrc(page, size) != stored) return false;
    // Each page overwrites this, so the test after the loop sees the last page's flags.
    lastFlags = page[5];
    at += size;
  }
  // An empty file never enters the loop and is refused because at is still 0.
  return at > 0 && (lastFlags & kEndOfStream) != 0;
}

double oggVorbisSeconds(const std::vector<char>& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  // The first page holds only the identification header: "\x01vorbis", the
  // version (4 bytes), the channels (1) and the rate (4, little-endian).
  if (bytes.size() < kPageHeaderSize + 1) return -1;
  // The body starts after the header and its segment table: at byte 28 when there is one segment.
  const size_t first = kPageHeaderSize + data[26];
  if (bytes.size() < first + 16 || std::memcmp(data + first, "\x01vorbis", 7) != 0) return -1;
  const uint32_t channels = data[first + 11];
  const uint32_t rate = data[first + 12] | data[first + 13] << 8 | data[first + 14] << 16 |
                        uint32_t(data[first + 15]) << 24;
  // Sound effects are mono or stereo at an ordinary rate; anything else would
  // decode to far more than its length says.
  if (channels == 0 || channels > 2 || rate < 8000 || rate > 192000) return -1;
  // The last page's granule position counts the samples of the whole stream.
  size_t at = 0, last = 0;
  // Steps from page to page only to find where the last one starts.
  while (at + kPageHeaderSize <= bytes.size()) {
    size_t body = 0;
    const size_t segments = data[at + 26];
    if (at + kPageHeaderSize + segments > bytes.size()) return -1;
    for (size_t i = 0; i < segments; ++i) body += data[at + kPageHeaderSize + i];
    last = at;
    at += kPageHeaderSize + segments + body;
  }
  uint64_t granule = 0;
  // Eight little-endian bytes, taken from the highest down. A count of 44100 at a rate of 44100
  // gives 1.0 second.
  for (int i = 7; i >= 0; --i) granule = granule << 8 | data[last + 6 + size_t(i)];
  // All ones is Ogg's mark for a page on which no packet ends, so it tells no length.
  if (granule == ~uint64_t(0)) return -1;
  return double(granule) / rate;
}

std::vector<std::string> damagedSoundFiles() {
  std::vector<std::string> bad;
  std::vector<char> bytes;
  for (const std::string& path : filesUnder("sound", {".ogg", ".wav"})) {
    // The length is asked only after the stream proved whole; a WAV is judged by its opening
    // alone.
    const bool ok = readWholeFile(path, kMaxSampleFileBytes, bytes) &&
                    (isOggStream(bytes) ? oggStreamIntact(bytes) && oggVorbisSeconds(bytes) >= 0 &&
                                              oggVorbisSeconds(bytes) <= kMaxSampleSeconds
                                        : isWaveFile(bytes));
    if (!ok) bad.push_back(path);
  }
  // Songs are XM or IT modules, whole.
  for (const std::string& path : filesUnder("music", {".xm", ".it"})) {
    const bool ok = readWholeFile(path, kMaxSongFileBytes, bytes) && isXmOrIt(bytes) && moduleIntact(bytes);
    if (!ok) bad.push_back(path);
  }
  return bad;
}

}  // namespace bf
