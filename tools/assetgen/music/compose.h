// Helpers the three songs are written with: note names, chord tables, and
// writers for drum, bass, arpeggio, pad and melody lines into a pattern.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "music/module.h"

namespace assetgen {

// "C-5", "F#3" -> semitones from C-0. -1 for anything else.
int noteNumber(const std::string& name);

// A chord: its root note and the other tones as semitones above it.
struct Chord {
  int root;
  std::vector<int> intervals;  // includes 0
  int tone(int index) const;   // index past the end climbs octaves
};
// "Am", "F", "G7", "Dm7", "Bbmaj7", "Esus4", with the root in octave 3.
Chord chord(const std::string& name);
// Names separated by spaces.
std::vector<Chord> progression(const std::string& names);

// Drum hits, one character per row, repeated to the end of the pattern:
// 'x' loud, 'o' soft, 'g' ghost, '.' nothing.
void drums(Pattern& pattern, int channel, int instrument, const std::string& hits, int loud);

// Tokens separated by spaces, one per `step` rows from `row`: a note name
// starts a note, '^' releases, '.' lets the last note go on.
void melody(Pattern& pattern, int channel, int instrument, int volume, int row, int step,
            const std::string& tokens);

// Bass over a progression, each chord lasting rowsPerChord rows. rhythm has one
// character per row, repeated: 'r' root, 'o' octave up, 'f' fifth, '^' release.
void bassLine(Pattern& pattern, int channel, int instrument, int volume,
              const std::vector<Chord>& chords, int rowsPerChord, const std::string& rhythm,
              int octaveShift);

// Broken chords: every `step` rows the next tone of `order` (digits index the
// chord's tones), shifted by octaveShift octaves.
void arpeggio(Pattern& pattern, int channel, int instrument, int volume,
              const std::vector<Chord>& chords, int rowsPerChord, int step,
              const std::string& order, int octaveShift);

// Held chords: tone i of each chord on channels[i], struck at each chord change.
void pad(Pattern& pattern, const std::vector<int>& channels, int instrument, int volume,
         const std::vector<Chord>& chords, int rowsPerChord, int octaveShift);

// Copies the notes of one channel to another `delay` rows later at a lower volume.
void echo(Pattern& pattern, int from, int to, int delay, int volume);

// Puts an effect on every `step`-th row from `from` up to (not including) `to`,
// leaving rows that already carry an effect alone.
void effectRows(Pattern& pattern, int channel, int from, int to, int step, Effect effect,
                uint8_t param);

// Adds a vibrato command to every row of a channel where a note rings on.
void vibrato(Pattern& pattern, int channel, uint8_t param);

// Fills some rests after melody notes with a neighbouring scale tone, the same
// way for the same seed: a variation that keeps the tune recognisable.
std::string ornament(const std::string& tokens, const std::vector<int>& scale, uint32_t seed,
                     int everyNth);

}  // namespace assetgen
