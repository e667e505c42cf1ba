#include "music/compose.h"
#include "music/instruments.h"
#include "music/songs.h"

namespace assetgen {

namespace {

enum Channel { kKick, kSnare, kHat, kBass, kBell, kLead, kPadLow, kPadHigh };
enum Sample { kKickSample = 1, kSnareSample, kHatSample, kBassSample, kBellSample,
              kLeadSample, kPadSample };

const std::vector<int> kDMinor = {2, 4, 5, 7, 9, 10, 0};

// Quarter notes: four tokens a bar.
const char* const kMelodyA = "D-5 . F-5 A-5  A-5 . . F-5  G-5 . A#5 A-5  E-5 . C#5 ^";
const char* const kMelodyB = "F-5 . D-5 F-5  G-5 . E-5 C-5  E-5 . . G-5  F-5 . D-5 ^";

// Half-time groove: the snare on the third beat only.
void groove(Pattern& p) {
  drums(p, kKick, kKickSample, "x.........x.....", 56);
  drums(p, kSnare, kSnareSample, "........x.......", 44);
  drums(p, kHat, kHatSample, "x.g.o.g.x.g.o.gg", 24);
}

Pattern section(const std::vector<Chord>& chords, bool drumsOn, bool bass, int bellStep) {
  Pattern p(64, 8);
  if (drumsOn) groove(p);
  if (bass) bassLine(p, kBass, kBassSample, 46, chords, 16, "r.....r...f.r...", -1);
  if (bellStep > 0) {
    arpeggio(p, kBell, kBellSample, 26, chords, 16, bellStep, "0213", 2);
    // Each bar's bells lean one way, then the other.
    for (int bar = 0; bar < 4; ++bar)
      effectRows(p, kBell, bar * 16, bar * 16 + 1, 1, Effect::Panning, bar % 2 ? 0xb0 : 0x50);
  }
  pad(p, {kPadLow, kPadHigh}, kPadSample, 20, chords, 16, 1);
  return p;
}

void lead(Pattern& p, const std::string& tune) {
  melody(p, kLead, kLeadSample, 32, 0, 4, tune);
  vibrato(p, kLead, 0x34);
}

}  // namespace

Module composeXeway() {
  Module m;
  m.name = "Xeway";
  m.channels = 8;
  m.speed = 6;
  m.tempo = 100;
  m.instruments = {makeKick(0.3f), makeSnare(0x77e1, 0.7f), makeHat(0x1234, 0.05f),
                   makeBass(0.3f), makeBell(0.9f), makeLead(0.45f, 0.3f), makePad(0.3f, 0x51de)};
  m.channelPanning = {32, 28, 44, 32, 18, 38, 14, 50};

  auto verse = progression("Dm7 Bbmaj7 Gm7 A7");
  auto chorus = progression("Bbmaj7 C Am7 Dm");
  auto bridge = progression("Gm7 Bbmaj7 Dm7 Asus4");

  // 0: pads swelling in from silence under a slow bell.
  Pattern intro = section(verse, false, false, 4);
  for (int channel : {kPadLow, kPadHigh}) {
    intro.at(0, channel).volume = 0;
    effectRows(intro, channel, 0, 16, 4, Effect::VolumeSlide, 0x10);
  }
  // 1: the bass and hi-hats come in.
  Pattern intro2 = section(verse, false, true, 4);
  drums(intro2, kHat, kHatSample, "x...o...x...o.g.", 20);
  // 2-3: the groove and the tune; then the tune decorated, bells twice as fast.
  Pattern a = section(verse, true, true, 4);
  lead(a, kMelodyA);
  Pattern a2 = section(verse, true, true, 2);
  lead(a2, ornament(kMelodyA, kDMinor, 7, 2));
  // 4: the second tune.
  Pattern b = section(chorus, true, true, 2);
  lead(b, kMelodyB);
  // 5: bridge, drums out, the bell answers the pads.
  Pattern bridgePattern = section(bridge, false, true, 2);
  melody(bridgePattern, kLead, kLeadSample, 24, 8, 8,
         "A#5 . A-5 . F-5 . E-5 ^");

  m.patterns = {intro, intro2, a, a2, b, bridgePattern};
  m.orders = {0, 1, 2, 3, 4, 5, 2, 3, 4};
  m.restart = 1;
  return m;
}

}  // namespace assetgen
