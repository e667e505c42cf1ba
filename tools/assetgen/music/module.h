// A tracker module as our composers build it, independent of the file format:
// patterns of cells, an order list and one sample per instrument. The XM and
// IT writers turn it into bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

// Notes count semitones from C-0; C-5 (60) plays a sample at its base rate.
constexpr int kNoteNone = -1;
constexpr int kNoteOff = -2;  // release: the instrument fades out
constexpr int kNoteCut = -3;  // silence at once
constexpr int kMiddleC = 60;

// The effects the composers use; each writer maps them to its own commands.
enum class Effect : uint8_t {
  None,
  Arpeggio,     // param xy: +x and +y semitones in turn each tick
  Vibrato,      // param xy: speed x, depth y
  VolumeSlide,  // param x0 up by x, 0y down by y, each tick
  NoteDelay,    // param x: the note starts on tick x of the row
  Panning,      // param 0..255, 128 centre
};

struct Cell {
  int note = kNoteNone;
  int instrument = 0;  // 1-based; 0 keeps the channel's instrument
  int volume = -1;     // 0..64, or -1 for the sample's default
  Effect effect = Effect::None;
  uint8_t param = 0;
  bool empty() const {
    return note == kNoteNone && instrument == 0 && volume < 0 && effect == Effect::None;
  }
};

struct Pattern {
  int rows = 64;
  int channels = 8;
  std::vector<Cell> cells;  // row-major: cells[row * channels + channel]
  Pattern(int rowCount, int channelCount)
      : rows(rowCount), channels(channelCount), cells(size_t(rowCount) * channelCount) {}
  Cell& at(int row, int channel) { return cells[size_t(row) * channels + channel]; }
  const Cell& at(int row, int channel) const { return cells[size_t(row) * channels + channel]; }
};

// One sampled instrument: 16-bit mono sample data with an optional forward loop.
struct Instrument {
  std::string name;
  std::vector<int16_t> data;
  int baseRate = 44100;   // playback rate at C-5
  int loopStart = 0;      // in samples
  int loopLength = 0;     // 0: no loop
  int volume = 64;        // default volume 0..64
  int panning = 128;      // 0 left .. 255 right (XM sample panning)
};

struct Module {
  std::string name;
  int channels = 8;
  int speed = 6;    // ticks per row
  int tempo = 125;  // beats per minute (a tick lasts 2.5 / tempo seconds)
  int restart = 0;  // order to jump back to after the last one
  std::vector<int> orders;
  std::vector<Pattern> patterns;
  std::vector<Instrument> instruments;
  std::vector<int> channelPanning;  // per channel 0..64, 32 centre (IT header)
};

}  // namespace assetgen
