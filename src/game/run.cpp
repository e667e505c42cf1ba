#include "game/run.h"

#include <cstdio>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "game/start_up.h"
#include "game/state_dump.h"
#include "platform/outside_text.h"
#include "platform/platform.h"
#include "platform/sound.h"

namespace bf {
namespace {

void stopMusic() {
  FMUSIC_StopSong(game().song);
  FMUSIC_FreeSong(game().song);
}

// Writes the dump if one was asked for; the exit code `code` unless that fails.
int finish(const RunOptions& options, int frames, int code) {
  if (!options.dumpStatePath.empty() && !writeStateDump(options.dumpStatePath, frames)) {
    std::fprintf(stderr, "brickfall: cannot write state dump %s\n",
                 shownText(options.dumpStatePath, kPathShownMax).c_str());
    return 1;
  }
  return code;
}

}  // namespace

int runGame(const RunOptions& options) {
  resetGame();
  game().extras = options.extras;
  applySoundSettings();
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
    if (game().extras.playAgain && !appQuitRequested()) {
      if (!startNewGame()) return finish(options, frames, 1);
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
