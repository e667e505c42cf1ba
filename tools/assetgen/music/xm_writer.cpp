#include "music/xm_writer.h"

#include <algorithm>
#include <cmath>

#include "music/byte_writer.h"

namespace assetgen {

namespace {

constexpr int kHeaderSize = 276;
constexpr int kInstrumentHeaderSize = 263;
constexpr int kSampleHeaderSize = 40;
constexpr int kXmNoteOff = 97;
// FT2 plays a sample with relative note 0 at 8363 Hz on its C-4, our C-5.
constexpr double kXmBaseRate = 8363.0;

int xmNote(int note) {
  if (note == kNoteOff || note == kNoteCut) return kXmNoteOff;
  if (note == kNoteNone) return 0;
  // Our C-5 (60) is the XM file's note byte 49.
  int value = note - 11;
  return (value >= 1 && value <= 96) ? value : 0;
}

void effectBytes(const Cell& cell, int& command, int& param) {
  command = -1;
  param = cell.param;
  switch (cell.effect) {
    case Effect::None: break;
    case Effect::Arpeggio: command = 0x0; break;
    case Effect::Vibrato: command = 0x4; break;
    case Effect::VolumeSlide: command = 0xA; break;
    case Effect::NoteDelay: command = 0xE; param = 0xD0 | (cell.param & 0x0f); break;
    case Effect::Panning: command = 0x8; break;
  }
}

std::vector<uint8_t> packPattern(const Pattern& pattern) {
  ByteWriter out;
  for (const Cell& cell : pattern.cells) {
    int note = xmNote(cell.note);
    int command, param;
    effectBytes(cell, command, param);
    int mask = 0;
    if (note != 0) mask |= 0x01;
    if (cell.instrument > 0) mask |= 0x02;
    if (cell.volume >= 0) mask |= 0x04;
    if (command >= 0) mask |= 0x08 | 0x10;
    out.u8(0x80 | mask);
    if (mask & 0x01) out.u8(note);
    if (mask & 0x02) out.u8(cell.instrument);
    if (mask & 0x04) out.u8(0x10 + std::min(cell.volume, 64));
    if (mask & 0x08) out.u8(command);
    if (mask & 0x10) out.u8(param);
  }
  return out.bytes();
}

void writeInstrument(ByteWriter& out, const Instrument& instrument) {
  bool looped = instrument.loopLength > 0;
  out.u32(kInstrumentHeaderSize);
  out.text(instrument.name, 22);
  out.u8(0);
  out.u16(1);
  out.u32(kSampleHeaderSize);
  out.zeros(96);  // every note plays sample 0
  // Looped sounds hold until released, then fade in six ticks.
  // Envelope points are (tick, level) pairs; the first one is the sustain point.
  const int envelope[] = {0, 64, 6, 0};
  for (int value : envelope) out.u16(looped ? value : 0);
  out.zeros(48 - sizeof(envelope) / sizeof(int) * 2);
  // No panning envelope.
  out.zeros(48);
  out.u8(looped ? 2 : 0);
  out.u8(0);
  // Volume sustain point, loop start and end; panning sustain, loop start and end.
  out.zeros(6);
  // Volume envelope on with sustain; panning envelope off.
  out.u8(looped ? 0x03 : 0);
  out.u8(0);
  // No auto-vibrato; fade-out speed after release; reserved.
  out.zeros(4);
  out.u16(looped ? 1024 : 0);
  out.zeros(22);

  double semitones = 12.0 * std::log2(instrument.baseRate / kXmBaseRate);
  int relative = static_cast<int>(std::lround(semitones));
  int finetune = static_cast<int>(std::lround((semitones - relative) * 128.0));
  finetune = std::clamp(finetune, -128, 127);
  out.u32(static_cast<uint32_t>(instrument.data.size() * 2));
  out.u32(static_cast<uint32_t>(looped ? instrument.loopStart * 2 : 0));
  out.u32(static_cast<uint32_t>(looped ? instrument.loopLength * 2 : 0));
  out.u8(instrument.volume);
  out.u8(static_cast<uint8_t>(static_cast<int8_t>(finetune)));
  out.u8((looped ? 0x01 : 0x00) | 0x10);
  out.u8(instrument.panning);
  out.u8(static_cast<uint8_t>(static_cast<int8_t>(relative)));
  out.u8(0);
  out.text(instrument.name, 22);

  // Sample data: each value as the difference from the one before.
  int16_t previous = 0;
  for (int16_t value : instrument.data) {
    out.u16(static_cast<uint16_t>(value - previous));
    previous = value;
  }
}

}  // namespace

std::vector<uint8_t> writeXm(const Module& module) {
  ByteWriter out;
  out.text("Extended Module: ", 17);
  out.text(module.name, 20);
  out.u8(0x1a);
  out.text("brickfall assetgen", 20);
  out.u16(0x0104);
  out.u32(kHeaderSize);
  out.u16(static_cast<int>(module.orders.size()));
  out.u16(module.restart);
  out.u16(module.channels);
  out.u16(static_cast<int>(module.patterns.size()));
  out.u16(static_cast<int>(module.instruments.size()));
  out.u16(1);  // linear frequency table
  out.u16(module.speed);
  out.u16(module.tempo);
  for (size_t i = 0; i < 256; ++i) out.u8(i < module.orders.size() ? module.orders[i] : 0);

  for (const Pattern& pattern : module.patterns) {
    std::vector<uint8_t> packed = packPattern(pattern);
    out.u32(9);
    out.u8(0);
    out.u16(pattern.rows);
    out.u16(static_cast<int>(packed.size()));
    out.append(packed);
  }
  for (const Instrument& instrument : module.instruments) writeInstrument(out, instrument);
  return out.bytes();
}

}  // namespace assetgen
