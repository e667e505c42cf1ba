/*
 * Serialises a Module into Impulse Tracker layout, built in memory and returned whole. The header,
 * channel tables and order list come first, then a table of file offsets, the sample headers, the
 * packed patterns and last the sample data. Offsets are worked out before the blocks they point to
 * are written, so the order and size of those blocks must match that arithmetic.
 */
#include "music/it_writer.h"

#include <algorithm>

#include "music/byte_writer.h"

namespace assetgen {

namespace {

// These two must equal the bytes writeIt emits per header; a field added there without changing
// them shifts every later offset.
constexpr int kSampleHeaderSize = 80;
constexpr int kPatternHeaderSize = 8;
constexpr int kItNoteCut = 254;
constexpr int kMaxChannels = 64;

// Notes 0 to 119 pass through unchanged, since IT also counts from C-0. Anything else gives -1,
// which packPattern treats as no note.
int itNote(int note) {
  if (note == kNoteOff || note == kNoteCut) return kItNoteCut;
  return (note >= 0 && note <= 119) ? note : -1;
}

// IT commands count from A = 1.
void effectBytes(const Cell& cell, int& command, int& param) {
  command = -1;
  param = cell.param;
  switch (cell.effect) {
    case Effect::None: break;
    case Effect::Arpeggio: command = 'J' - 'A' + 1; break;
    case Effect::Vibrato: command = 'H' - 'A' + 1; break;
    case Effect::VolumeSlide: command = 'D' - 'A' + 1; break;
    // Delay is a subcommand of S: the high nibble D selects it and the low one holds the tick, so
    // 3 becomes 0xD3.
    case Effect::NoteDelay: command = 'S' - 'A' + 1; param = 0xD0 | (cell.param & 0x0f); break;
    case Effect::Panning: command = 'X' - 'A' + 1; break;
  }
}

// Each non-empty cell becomes a channel byte, a mask and only the fields the mask names. Note 60
// with instrument 5 on channel 2 gives 83 03 3C 05 in hex.
std::vector<uint8_t> packPattern(const Pattern& pattern) {
  ByteWriter out;
  for (int row = 0; row < pattern.rows; ++row) {
    for (int channel = 0; channel < pattern.channels; ++channel) {
      const Cell& cell = pattern.at(row, channel);
      int note = cell.note == kNoteNone ? -1 : itNote(cell.note);
      int command, param;
      effectBytes(cell, command, param);
      int mask = 0;
      if (note >= 0) mask |= 0x01;
      if (cell.instrument > 0) mask |= 0x02;
      if (cell.volume >= 0) mask |= 0x04;
      if (command >= 0) mask |= 0x08;
      if (mask == 0) continue;
      // The high bit announces a mask byte. It is set each time, so no cell relies on a mask
      // remembered from an earlier row.
      out.u8((channel + 1) | 0x80);
      out.u8(mask);
      if (mask & 0x01) out.u8(note);
      if (mask & 0x02) out.u8(cell.instrument);
      // Values above 64 in this column mean other commands, hence the clamp.
      if (mask & 0x04) out.u8(std::min(cell.volume, 64));
      if (mask & 0x08) {
        out.u8(command);
        out.u8(param);
      }
    }
    // Ends the row, and is written even when the row is empty.
    out.u8(0);
  }
  return out.bytes();
}

}  // namespace

std::vector<uint8_t> writeIt(const Module& module) {
  ByteWriter out;
  const int orderCount = static_cast<int>(module.orders.size()) + 1;  // with the end mark
  const int sampleCount = static_cast<int>(module.instruments.size());
  const int patternCount = static_cast<int>(module.patterns.size());

  out.text("IMPM", 4);
  out.text(module.name, 26);
  out.u16(0x1004);  // row highlights: a beat of 4 rows, a bar of 16
  out.u16(orderCount);
  out.u16(0);  // no instruments: sample mode
  out.u16(sampleCount);
  out.u16(patternCount);
  out.u16(0x0214);  // made with / compatible with IT 2.14
  out.u16(0x0214);
  out.u16(0x09);  // stereo, linear slides
  out.u16(0);
  out.u8(128);  // global volume
  out.u8(48);   // mix volume
  out.u8(module.speed);
  out.u8(module.tempo);
  out.u8(128);  // stereo separation
  out.u8(0);
  out.u16(0);  // no message
  out.u32(0);
  out.u32(0);
  // The format reserves 64 pan and 64 volume slots whatever the module uses. A channel without a
  // panning entry gets centre, 32.
  for (int channel = 0; channel < kMaxChannels; ++channel) {
    int pan = channel < static_cast<int>(module.channelPanning.size())
                  ? module.channelPanning[channel] : 32;
    // Channels past the module's own are switched off.
    out.u8(channel < module.channels ? pan : 32 | 128);
  }
  for (int channel = 0; channel < kMaxChannels; ++channel) out.u8(64);

  for (int order : module.orders) out.u8(order);
  out.u8(255);

  // Offsets: samples, then patterns, then sample data, all after the tables.
  size_t tables = out.size();
  size_t sampleHeaders = tables + 4 * static_cast<size_t>(sampleCount + patternCount);
  // Reserves the table, 60 bytes for 8 samples and 7 patterns, to be patched once the offsets are
  // known.
  out.zeros(4 * static_cast<size_t>(sampleCount + patternCount));
  for (int i = 0; i < sampleCount; ++i)
    out.patch32(tables + 4 * i, static_cast<uint32_t>(sampleHeaders + kSampleHeaderSize * i));

  std::vector<std::vector<uint8_t>> packed;
  for (const Pattern& pattern : module.patterns) packed.push_back(packPattern(pattern));
  size_t at = sampleHeaders + static_cast<size_t>(kSampleHeaderSize) * sampleCount;
  std::vector<size_t> patternOffsets;
  for (const auto& data : packed) {
    patternOffsets.push_back(at);
    at += kPatternHeaderSize + data.size();
  }
  for (int i = 0; i < patternCount; ++i)
    out.patch32(tables + 4 * (sampleCount + i), static_cast<uint32_t>(patternOffsets[i]));

  size_t dataAt = at;
  for (const Instrument& instrument : module.instruments) {
    bool looped = instrument.loopLength > 0;
    out.text("IMPS", 4);
    out.text("", 12);
    out.u8(0);
    out.u8(64);  // global volume
    out.u8(0x01 | 0x02 | (looped ? 0x10 : 0));  // has data, 16-bit, looped
    out.u8(instrument.volume);
    out.text(instrument.name, 26);
    out.u8(0x01);  // signed samples
    out.u8(0);     // no default panning: the channel's applies
    // Length and loop points count samples, not bytes, and the loop end is exclusive: start 4096
    // with length 64 gives 4160.
    out.u32(static_cast<uint32_t>(instrument.data.size()));
    out.u32(static_cast<uint32_t>(looped ? instrument.loopStart : 0));
    out.u32(static_cast<uint32_t>(looped ? instrument.loopStart + instrument.loopLength : 0));
    out.u32(static_cast<uint32_t>(instrument.baseRate));
    out.u32(0);
    out.u32(0);
    out.u32(static_cast<uint32_t>(dataAt));
    out.zeros(4);  // no auto-vibrato
    dataAt += instrument.data.size() * 2;
  }
  for (size_t i = 0; i < packed.size(); ++i) {
    // A 16-bit length field. A cell takes at most 7 bytes, so 64 rows of 8 channels need no more
    // than 3648.
    out.u16(static_cast<int>(packed[i].size()));
    out.u16(module.patterns[i].rows);
    out.zeros(4);
    out.append(packed[i]);
  }
  // Must follow the same instrument order as the headers, whose dataAt advanced two bytes per
  // value.
  for (const Instrument& instrument : module.instruments)
    for (int16_t value : instrument.data) out.u16(static_cast<uint16_t>(value));
  return out.bytes();
}

}  // namespace assetgen
