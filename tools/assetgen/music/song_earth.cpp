#include "music/compose.h"
#include "music/instruments.h"
#include "music/songs.h"

namespace assetgen {

namespace {

enum Channel { kKick, kSnare, kHat, kBass, kArp, kLead, kBellLine, kPad };
enum Sample { kKickSample = 1, kSnareSample, kHatSample, kBassSample, kPluckSample,
              kLeadSample, kBellSample, kPadSample };

const std::vector<int> kCMajor = {0, 2, 4, 5, 7, 9, 11};

const char* const kMelodyA =
    "E-5 . G-5 . C-6 . . G-5  D-6 . . B-5 G-5 . D-5 .  "
    "E-5 . A-5 . C-6 . B-5 A-5  A-5 . F-5 . G-5 . . ^";
const char* const kMelodyB =
    "A-5 . C-6 . F-6 . E-6 C-6  D-6 . B-5 . G-5 . B-5 D-6  "
    "E-6 . . D-6 B-5 . G-5 .  A-5 . . C-6 E-6 . . ^";
const char* const kBridgeTune =
    "D-6 . F-6 . A-6 . F-6 .  G-6 . . . D-6 . B-5 .  "
    "C-6 . E-6 . G-6 . E-6 .  C-6 . . . . . ^ .";

// Bouncing octave bass and a syncopated kick.
Pattern groove(const std::vector<Chord>& chords, bool full) {
  Pattern p(64, 8);
  drums(p, kKick, kKickSample, full ? "x.....x...x....." : "x.......x.......", 58);
  if (full) drums(p, kSnare, kSnareSample, "....x.......x..g", 44);
  drums(p, kHat, kHatSample, "g.x.g.x.g.x.g.xg", 26);
  // The last ghost note of each bar lags half a row: a small push into the next bar.
  effectRows(p, kHat, 15, p.rows, 16, Effect::NoteDelay, 3);
  bassLine(p, kBass, kBassSample, 42, chords, 16, "r.o.r.o.f.o.r.o.", -1);
  arpeggio(p, kArp, kPluckSample, 22, chords, 16, 2, "0124", 2);
  pad(p, {kPad}, kPadSample, 16, chords, 16, 1);
  return p;
}

void lead(Pattern& p, const std::string& tune, bool answer) {
  melody(p, kLead, kLeadSample, 32, 0, 2, tune);
  vibrato(p, kLead, 0x53);
  // The bell doubles the tune an octave apart, a beat behind.
  if (answer) echo(p, kLead, kBellLine, 4, 18);
}

}  // namespace

Module composeEarth() {
  Module m;
  m.name = "Earth";
  m.channels = 8;
  m.speed = 6;
  m.tempo = 128;
  m.instruments = {makeKick(0.7f), makeSnare(0xea27, 0.9f), makeHat(0x0e47, 0.045f),
                   makeBass(0.6f), makePluck(1.0f, 0.3f), makeLead(0.125f, 0.8f),
                   makeBell(0.7f), makePad(0.6f, 0xfa11)};
  const int panning[] = {128, 122, 176, 128, 80, 140, 190, 110};
  for (size_t i = 0; i < m.instruments.size(); ++i) m.instruments[i].panning = panning[i];

  auto verse = progression("C G Am F");
  auto chorus = progression("F G Em Am");
  auto bridge = progression("Dm G C C");

  // 0-1: intro without the snare, then with it.
  Pattern intro = groove(verse, false);
  Pattern intro2 = groove(verse, true);
  melody(intro2, kBellLine, kBellSample, 22, 0, 8, "C-6 . G-5 . A-5 . F-5 .");
  // 2-3: the tune, then decorated with the bell answering.
  Pattern a = groove(verse, true);
  lead(a, kMelodyA, false);
  Pattern a2 = groove(verse, true);
  lead(a2, ornament(kMelodyA, kCMajor, 5, 3), true);
  // 4-5: the chorus tune, plain then decorated.
  Pattern b = groove(chorus, true);
  lead(b, kMelodyB, false);
  Pattern b2 = groove(chorus, true);
  lead(b2, ornament(kMelodyB, kCMajor, 17, 2), true);
  // 6: bridge: lighter drums, the bell carries the tune.
  Pattern bridgePattern = groove(bridge, false);
  melody(bridgePattern, kBellLine, kBellSample, 30, 0, 2, kBridgeTune);

  m.patterns = {intro, intro2, a, a2, b, b2, bridgePattern};
  m.orders = {0, 1, 2, 3, 4, 5, 6, 2, 3, 4, 5};
  m.restart = 2;
  return m;
}

}  // namespace assetgen
