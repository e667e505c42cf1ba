// Synthesised instrument samples for the music modules. Tonal instruments are
// tuned so that C-5 sounds middle C (261.63 Hz); drums play as made at C-5.
#pragma once

#include <cstdint>

#include "music/module.h"

namespace assetgen {

// A bass that starts bright and settles into a round, looped tone.
Instrument makeBass(float brightness);
// A pulse-wave lead with a short bright attack, looped. width: 0.1..0.5.
Instrument makeLead(float width, float brightness);
// A slow-rising chorus of three detuned voices, looped.
Instrument makePad(float brightness, uint32_t seed);
// A plucked tone that dies away on its own (arpeggios), not looped.
Instrument makePluck(float brightness, float seconds);
// A struck bell with inharmonic partials, not looped.
Instrument makeBell(float seconds);
Instrument makeKick(float punch);
Instrument makeSnare(uint32_t seed, float body);
// Closed (short) or open (long) hi-hat.
Instrument makeHat(uint32_t seed, float seconds);

}  // namespace assetgen
