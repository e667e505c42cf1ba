/*
 * Turns short text notations for chords, notes and rhythms into pattern cells, then lets further
 * passes add echoes and effects. Note writers replace a cell's note, instrument and volume but
 * keep its effect, so the last note written wins, whereas the effect passes fill only cells
 * without an effect, so the first effect wins. Because echo and vibrato read the notes already
 * present, they must run after the parts they work on. Patterns are changed in place, and chord
 * lists repeat when a pattern outlasts them.
 */
#include "music/compose.h"

#include <algorithm>
#include <sstream>

#include "sound/dsp.h"

namespace assetgen {

namespace {

int pitchClass(char letter) {
  switch (letter) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
  }
}

std::vector<std::string> split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Writes a note, keeping any effect already on the cell.
void putNote(Pattern& pattern, int row, int channel, int note, int instrument, int volume) {
  // Rows outside the pattern are dropped, so a melody longer than the pattern is cut off at its
  // end.
  if (row < 0 || row >= pattern.rows) return;
  Cell& cell = pattern.at(row, channel);
  cell.note = note;
  cell.instrument = note >= 0 ? instrument : 0;
  cell.volume = note >= 0 ? volume : -1;
}

}  // namespace

// Counts semitones from C-0, so "C-4" is 48 and "F#3" is 42. Anything not in this three-character
// form gives -1, which callers use to recognise rests.
int noteNumber(const std::string& name) {
  if (name.size() != 3) return -1;
  int pc = pitchClass(name[0]);
  if (pc < 0 || (name[1] != '-' && name[1] != '#') || name[2] < '0' || name[2] > '9') return -1;
  return (name[2] - '0') * 12 + pc + (name[1] == '#' ? 1 : 0);
}

// Indexes beyond the chord's own tones climb by octaves: for a C major triad with root 36, index 4
// gives 36 + 4 + 12 = 52. The index must not be negative.
int Chord::tone(int index) const {
  int size = static_cast<int>(intervals.size());
  return root + intervals[index % size] + 12 * (index / size);
}

Chord chord(const std::string& name) {
  // The base of 36 is "C-3" in noteNumber's count, so "Am" gets root 45 and "Bb" root 46. The name
  // must start with a letter from A to G.
  int root = 36 + pitchClass(name[0]);
  size_t at = 1;
  if (at < name.size() && name[at] == 'b') --root, ++at;
  if (at < name.size() && name[at] == '#') ++root, ++at;
  std::string quality = name.substr(at);
  // A suffix not listed below leaves this major triad in place.
  Chord result{root, {0, 4, 7}};
  if (quality == "m") result.intervals = {0, 3, 7};
  else if (quality == "7") result.intervals = {0, 4, 7, 10};
  else if (quality == "m7") result.intervals = {0, 3, 7, 10};
  else if (quality == "maj7") result.intervals = {0, 4, 7, 11};
  else if (quality == "sus4") result.intervals = {0, 5, 7};
  else if (quality == "sus2") result.intervals = {0, 2, 7};
  else if (quality == "add9") result.intervals = {0, 4, 7, 14};
  else if (quality == "madd9") result.intervals = {0, 3, 7, 14};
  return result;
}

std::vector<Chord> progression(const std::string& names) {
  std::vector<Chord> chords;
  for (const std::string& name : split(names)) chords.push_back(chord(name));
  return chords;
}

void drums(Pattern& pattern, int channel, int instrument, const std::string& hits, int loud) {
  for (int row = 0; row < pattern.rows; ++row) {
    // The hit string repeats along the pattern and must not be empty. With loud at 48, 'x' plays
    // at 48, 'o' at 32 and 'g' at 16; other characters leave the cell untouched.
    char hit = hits[row % hits.size()];
    int volume = hit == 'x' ? loud : hit == 'o' ? loud * 2 / 3 : hit == 'g' ? loud / 3 : -1;
    if (volume >= 0) putNote(pattern, row, channel, kMiddleC, instrument, volume);
  }
}

void melody(Pattern& pattern, int channel, int instrument, int volume, int row, int step,
            const std::string& tokens) {
  // A token takes up step rows whether or not it writes anything. With step 2 from row 0, "C-4 .
  // ^" puts the note on row 0, nothing on row 2 and the note-off on row 4.
  for (const std::string& token : split(tokens)) {
    if (token == "^") putNote(pattern, row, channel, kNoteOff, 0, -1);
    else if (int note = noteNumber(token); note >= 0)
      putNote(pattern, row, channel, note, instrument, volume);
    row += step;
  }
}

void bassLine(Pattern& pattern, int channel, int instrument, int volume,
              const std::vector<Chord>& chords, int rowsPerChord, const std::string& rhythm,
              int octaveShift) {
  for (int row = 0; row < pattern.rows; ++row) {
    // With 16 rows per chord and two chords, row 32 is back on the first one; rowsPerChord must be
    // positive and the list not empty.
    const Chord& now = chords[(row / rowsPerChord) % chords.size()];
    int base = now.root + 12 * octaveShift;
    switch (rhythm[row % rhythm.size()]) {
      case 'r': putNote(pattern, row, channel, base, instrument, volume); break;
      case 'o': putNote(pattern, row, channel, base + 12, instrument, volume * 7 / 8); break;
      case 'f': putNote(pattern, row, channel, base + 7, instrument, volume * 7 / 8); break;
      case '^': putNote(pattern, row, channel, kNoteOff, 0, -1); break;
      default: break;
    }
  }
}

void arpeggio(Pattern& pattern, int channel, int instrument, int volume,
              const std::vector<Chord>& chords, int rowsPerChord, int step,
              const std::string& order, int octaveShift) {
  int index = 0;
  for (int row = 0; row < pattern.rows; row += step, ++index) {
    const Chord& now = chords[(row / rowsPerChord) % chords.size()];
    // Each digit in order is a chord tone index, so '3' on a triad is the root an octave up. The
    // index advances per step and is not reset when the chord changes, so the figure runs on
    // across changes.
    int tone = order[index % order.size()] - '0';
    // Accent the first tone of each beat a little.
    int accent = (row % 4 == 0) ? volume : volume * 4 / 5;
    putNote(pattern, row, channel, now.tone(tone) + 12 * octaveShift, instrument, accent);
  }
}

void pad(Pattern& pattern, const std::vector<int>& channels, int instrument, int volume,
         const std::vector<Chord>& chords, int rowsPerChord, int octaveShift) {
  for (int row = 0; row < pattern.rows; row += rowsPerChord) {
    const Chord& now = chords[(row / rowsPerChord) % chords.size()];
    // Channels take successive chord tones, so a fourth channel on a triad doubles the root an
    // octave higher.
    for (size_t i = 0; i < channels.size(); ++i)
      putNote(pattern, row, channels[i], now.tone(static_cast<int>(i)) + 12 * octaveShift,
              instrument, volume);
  }
}

void echo(Pattern& pattern, int from, int to, int delay, int volume) {
  for (int row = 0; row + delay < pattern.rows; ++row) {
    const Cell& source = pattern.at(row, from);
    // Empty source cells leave the target as it is, while note-offs are copied too, so the echo
    // ends as its source does. Effects are not copied.
    if (source.note == kNoteNone) continue;
    Cell& target = pattern.at(row + delay, to);
    target.note = source.note;
    target.instrument = source.instrument;
    target.volume = source.note >= 0 ? volume : -1;
  }
}

void effectRows(Pattern& pattern, int channel, int from, int to, int step, Effect effect,
                uint8_t param) {
  // The end row is exclusive, and step must be positive for the loop to advance.
  for (int row = std::max(from, 0); row < std::min(to, pattern.rows); row += step) {
    Cell& cell = pattern.at(row, channel);
    if (cell.effect != Effect::None) continue;
    cell.effect = effect;
    cell.param = param;
  }
}

void vibrato(Pattern& pattern, int channel, uint8_t param) {
  // Starting as false means that a note held over from an earlier pattern gets no vibrato here.
  bool ringing = false;
  for (int row = 0; row < pattern.rows; ++row) {
    Cell& cell = pattern.at(row, channel);
    if (cell.note >= 0) ringing = true;
    if (cell.note == kNoteOff || cell.note == kNoteCut) ringing = false;
    // Let each note start plain, then waver while it is held.
    if (ringing && cell.note < 0 && cell.effect == Effect::None) {
      cell.effect = Effect::Vibrato;
      cell.param = param;
    }
  }
}

std::string ornament(const std::string& tokens, const std::vector<int>& scale, uint32_t seed,
                     int everyNth) {
  std::vector<std::string> words = split(tokens);
  Noise dice(seed);
  // Only a "." directly after a note is replaced, so the token count and the timing stay the same.
  // An inserted note is itself visited next and may gain a neighbour of its own if another "."
  // follows.
  for (size_t i = 0; i + 1 < words.size(); ++i) {
    int note = noteNumber(words[i]);
    if (note < 0 || words[i + 1] != ".") continue;
    // The cast truncates toward zero, so with everyNth at 4, dice values from -1 to just below
    // -0.5 pass. A larger everyNth makes ornaments rarer.
    if (static_cast<int>((dice.next() + 1.0f) * 0.5f * everyNth) != 0) continue;
    // The next scale tone above or below, chosen by the dice.
    int direction = dice.next() < 0.0f ? -1 : 1;
    int neighbour = note + direction;
    // The scale holds pitch classes from 0 to 11 and needs at least one, or this search would not
    // end.
    while (std::find(scale.begin(), scale.end(), ((neighbour % 12) + 12) % 12) == scale.end())
      neighbour += direction;
    static const char* names[] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                  "F#", "G-", "G#", "A-", "A#", "B-"};
    // This reverses noteNumber, so 49 becomes "C#4" and melody can read the result.
    words[i + 1] = std::string(names[neighbour % 12]) + std::to_string(neighbour / 12);
  }
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : " ") + word;
  return joined;
}

}  // namespace assetgen
