// One frame of a level's loop, in its fixed order, and the level reset.
#pragma once

namespace bf {

// Runs one frame: clock, audio, Escape; in a playing frame the paddle, scene,
// field, HUD, the four entity passes, a lost life, the flip and the effect
// timers; then pause, G key, pointer hold, game over, warp drop, level cleared
// and the frame end. Returns false once the level's loop is to end.
bool runFrame();

// The paddle follows the pointer within its limits; a pointer past a limit is
// put back onto it at y 240.
void movePaddle();

// Clears the field, the lists, the effects and the loop flags between two levels.
void resetLevel();

}  // namespace bf
