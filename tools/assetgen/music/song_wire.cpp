#include "music/compose.h"
#include "music/instruments.h"
#include "music/songs.h"

namespace assetgen {

namespace {

enum Channel { kKick, kSnare, kHat, kBass, kArp, kLead, kEcho, kPad };
enum Sample { kKickSample = 1, kSnareSample, kHatSample, kBassSample, kPluckSample,
              kLeadSample, kPadSample };

const std::vector<int> kAMinor = {9, 11, 0, 2, 4, 5, 7};

const char* const kMelodyA =
    "A-5 . C-6 . E-6 . D-6 C-6  A-5 . . . F-5 . A-5 .  "
    "G-5 . C-6 . E-6 . G-6 .  F-6 E-6 D-6 . B-5 . G-5 ^";
const char* const kMelodyB =
    "C-6 . A-5 . F-5 . A-5 C-6  D-6 . B-5 . G-5 . D-6 .  "
    "E-6 . . . B-5 . G-5 E-5  A-5 . C-6 . E-6 . A-6 ^";

const char* const kBassDrive = "r.r.o.r.r.rfo.r.";

Pattern beat(const std::vector<Chord>& chords, bool snare, bool arp) {
  Pattern p(64, 8);
  drums(p, kKick, kKickSample, "x...x...x...x...", 60);
  if (snare) drums(p, kSnare, kSnareSample, "....x.......x...", 46);
  drums(p, kHat, kHatSample, "x.o.x.o.x.o.x.og", 26);
  bassLine(p, kBass, kBassSample, 44, chords, 16, kBassDrive, -1);
  if (arp) arpeggio(p, kArp, kPluckSample, 24, chords, 16, 1, "0122", 2);
  return p;
}

void lead(Pattern& p, const std::string& tune, bool withEcho) {
  melody(p, kLead, kLeadSample, 34, 0, 2, tune);
  vibrato(p, kLead, 0x42);
  if (withEcho) echo(p, kLead, kEcho, 3, 14);
}

}  // namespace

Module composeWire() {
  Module m;
  m.name = "Wire";
  m.channels = 8;
  m.speed = 6;
  m.tempo = 140;
  m.instruments = {makeKick(0.9f), makeSnare(0x5a11, 0.5f), makeHat(0x4a7, 0.06f),
                   makeBass(0.85f), makePluck(0.8f, 0.3f), makeLead(0.25f, 0.7f),
                   makePad(0.5f, 0x9ad1)};
  const int panning[] = {128, 118, 168, 128, 84, 146, 186, 100};
  for (size_t i = 0; i < m.instruments.size(); ++i) m.instruments[i].panning = panning[i];

  auto verse = progression("Am F C G");
  auto chorus = progression("F G Em Am");
  auto bridge = progression("Dm Am F E7");

  // 0: intro, drums and bass under a held chord.
  Pattern intro = beat(verse, false, false);
  pad(intro, {kPad}, kPadSample, 22, verse, 16, 1);
  // 1: the arpeggio and snare join.
  Pattern intro2 = beat(verse, true, true);
  pad(intro2, {kPad}, kPadSample, 20, verse, 16, 1);
  // 2-3: the tune, then the tune decorated with an echo.
  Pattern a = beat(verse, true, true);
  lead(a, kMelodyA, false);
  Pattern a2 = beat(verse, true, true);
  lead(a2, ornament(kMelodyA, kAMinor, 11, 3), true);
  // 4-5: the second tune over the chorus chords.
  Pattern b = beat(chorus, true, true);
  lead(b, kMelodyB, false);
  pad(b, {kPad}, kPadSample, 18, chorus, 16, 1);
  Pattern b2 = beat(chorus, true, true);
  lead(b2, ornament(kMelodyB, kAMinor, 23, 2), true);
  pad(b2, {kPad}, kPadSample, 18, chorus, 16, 1);
  // 6: breakdown, no kick or snare, a two-voice pad and a slower arpeggio.
  Pattern down(64, 8);
  drums(down, kHat, kHatSample, "..o...o...o...o.", 20);
  bassLine(down, kBass, kBassSample, 40, bridge, 16, "r.......^...r...", -1);
  arpeggio(down, kArp, kPluckSample, 24, bridge, 16, 2, "0121", 2);
  pad(down, {kEcho, kPad}, kPadSample, 24, bridge, 16, 1);
  // 7: build-up: the kick returns and the snare rolls into the tune.
  Pattern build = beat(bridge, false, true);
  drums(build, kSnare, kSnareSample,
        "....x.......x.......x.......x..."
        "x...x...x...x...x.x.x.x.xxxxxxxx", 40);
  pad(build, {kPad}, kPadSample, 20, bridge, 16, 1);
  // Minor, minor, major, major: the chord's third and fifth above the pad note.
  const uint8_t shimmer[] = {0x37, 0x37, 0x47, 0x47};
  for (int bar = 0; bar < 4; ++bar)
    effectRows(build, kPad, bar * 16, bar * 16 + 16, 1, Effect::Arpeggio, shimmer[bar]);

  m.patterns = {intro, intro2, a, a2, b, b2, down, build};
  m.orders = {0, 1, 2, 3, 4, 5, 6, 7, 2, 3, 4, 5};
  m.restart = 2;
  return m;
}

}  // namespace assetgen
