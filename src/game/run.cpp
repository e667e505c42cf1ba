#include "game/run.h"

#include "game/frame_loop.h"
#include "game/player_hooks.h"
#include "game/start_up.h"
#include "platform/platform.h"
#include "platform/sound.h"
#include "state/game_state.h"

namespace bf {
namespace {

void stopMusic() {
  FMUSIC_StopSong(game().song);
  FMUSIC_FreeSong(game().song);
}

// Tells the caller the run has ended; the exit code `code` unless it objects.
int finish(const RunOptions& options, int frames, int code) {
  if (options.runEnd && !options.runEnd(frames)) return 1;
  return code;
}

}  // namespace

int runGame(const RunOptions& options) {
  resetGame();
  playerHooks().newGame();
  if (int code = startUp(options.seed); code != 0) return code;
  if (!beginLevel()) return 1;

  int frames = 0;
  for (;;) {
    // A frame limit ends the run as if the player had left at that moment.
    if (options.maxFrames >= 0 && frames >= options.maxFrames) {
      stopMusic();
      break;
    }
    if (options.frameStart) options.frameStart();
    const bool goOn = runFrame();
    frames += 1;
    if (options.frameEnd) options.frameEnd();
    if (options.afterFrame && !options.afterFrame()) {
      stopMusic();
      break;
    }
    if (goOn) continue;

    stopMusic();
    if (playerHooks().playAgain() && !appQuitRequested()) {
      if (options.beforeFreshGame) options.beforeFreshGame();
      if (!(options.beforeFreshGame ? startGameAfresh() : startNewGame())) return finish(options, frames, 1);
      continue;
    }
    // A closed window ends the game even in the frame that cleared the level.
    if (game().levelCleared != 1 || appQuitRequested()) break;
    resetLevel();
    if (!beginLevel()) return finish(options, frames, 1);
  }
  return finish(options, frames, 0);
}

}  // namespace bf
