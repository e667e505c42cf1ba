// The three songs of the game, each composed into a Module.
#pragma once

#include "music/module.h"

namespace assetgen {

// "Wire": driving A-minor electro, 140 BPM, eight channels (written as XM).
Module composeWire();
// "Xeway": slow, spacey D minor with bells and pads, 100 BPM (written as IT).
Module composeXeway();
// "Earth": bright, bouncy C major, 128 BPM (written as XM).
Module composeEarth();

}  // namespace assetgen
