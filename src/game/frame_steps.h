// The steps of the frame that deal with the player's situation: the HUD and
// force, a lost life, the effect timers, pause, the G key, the game-over screen
// and the warp capsule drop. Each is called from runFrame only (and tests).
#pragma once

#include "support/stopwatch.h"

namespace bf {

// Score, ball icon, lives and level at the current alpha, then the force text
// at force / 9; the force regrows by 0.01 (up to 9).
void drawHud();

// Takes a life, ends every effect but the invisible one, restarts the
// rotating, death and warp stopwatches, empties the capsule, ball and trail
// lists and puts a new serve ball on the paddle.
void loseLife();

// Ends the ball effect, the rotating effect and the death effect once their
// stopwatches have run past their time.
void checkEffectTimers();

// The Pause key, else the middle button: toggles pause, the music and the four
// stopwatches, and shows "P a u s e". Leaving the window pauses a playing game
// the same way and leaves a paused one paused.
void checkPauseToggle();

// Pauses or resumes: the music, the four stopwatches, "P a u s e" shown at once.
void togglePause();

// The G key switches the magnet off (with the power sound).
void checkMagnetKey();

// The tinted background over everything, with "Game Over " and "Press ESC To End "
// (not while a name is typed: the program's name entry says what the keys do).
void drawGameOver();

// While ten or fewer bricks are left, a warp capsule every 10 s of play.
void checkWarpDrop();

}  // namespace bf
