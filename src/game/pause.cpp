#include "game/frame_steps.h"
#include "game/player_hooks.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace bf {

void checkPauseToggle() {
  GameState& g = game();
  // The middle button is read only when the Pause key reports nothing; P
  // pauses like the Pause key, except while a name is typed.
  const bool pressed = keyHit(kKeyPause) != 0 || (keyHit(kKeyP) != 0 && !playerHooks().keysTaken()) ||
                       mouseHit(kMouseMiddle) != 0;
  // Leaving the window (focus lost, minimised) pauses like the Pause key, but
  // never resumes: a paused game stays paused, whatever else was pressed.
  const bool left = focusLost() != 0;
  if (left ? g.paused == 1 : !pressed) return;
  togglePause();
}

void togglePause() {
  GameState& g = game();
  g.paused = g.paused + 1;
  if (g.paused > 1) g.paused = 0;
  FMUSIC_SetPaused(g.song, g.paused);

  // One call each toggles it: a running stopwatch freezes, a frozen one resumes.
  for (Stopwatch* stopwatch : {&g.ballEffectStopwatch, &g.rotatingStopwatch, &g.deathStopwatch,
                               &g.warpStopwatch})
    stopwatch->pause(stopwatch->running);

  drawText("P a u s e", 283, 280);
  // What the program adds to the pause screen (the seed, so a game can be shared).
  playerHooks().drawPause();
  flip(0);
  // The click that toggled neither serves a ball nor toggles again.
  flushMouse();
}

void checkMagnetKey() {
  GameState& g = game();
  if (keyHit(kKeyG) != 0 && g.magnetActive == 1) {
    g.magnetActive = 0;
    FSOUND_PlaySound(-1, g.powerSample);
  }
}

}  // namespace bf
