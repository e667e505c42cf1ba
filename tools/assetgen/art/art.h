// Every picture the game loads, drawn from code.
#pragma once
#include <string>

namespace assetgen {
// Writes gfx/... under dataDir. False (with a message on stderr) on failure.
bool writeArt(const std::string& dataDir);
// Composes every picture of dataDir on a dark and a light backdrop, plus the
// nine brick looks laid out as a level, into one PNG.
bool writeGallery(const std::string& dataDir, const std::string& file);
// Writes the desktop icon (a few bricks, the ball and the paddle) at each hicolor
// size from 16x16 to 256x256, as dir/NxN/apps/brickfall.png.
bool writeAppIcons(const std::string& dir);
}  // namespace assetgen
