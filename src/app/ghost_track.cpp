/*
 * Replays a journal headless and prints the raced game to standard output, a header and then one
 * line per frame, closing with a verdict line. The new-game hook marks where the track starts and
 * where the next game begins, while the after-frame hook compares each frame with the journal
 * before its sample is printed, so a frame that differs prints none.
 */
#include "app/ghost_track.h"

#include <cstdio>

#include "app/journal_session.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "player/ghost_race.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {

int writeGhostTrack(const std::string& journalPath, int fromFrame) {
  // Static because stdout goes on using this buffer after the function returns.
  static char buffer[1 << 16];
  std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  GameReplay replay;
  std::string error;
  if (!replay.load(journalPath, error)) {
    std::puts("end failed");
    return 1;
  }
  replay.install(false);
  PlayerExtras extras;
  int frames = 0;
  int gamesInTrack = 0;
  bool nextGameBegun = false;
  extras.onNewGame = [&] {
    // With fromFrame 500, a game begun at frame 0 is not counted, the one at 500 is raced, and a
    // later one ends the track.
    if (frames >= fromFrame) {
      ++gamesInTrack;
      nextGameBegun = gamesInTrack > 1;
    }
    return frames;
  };
  installPlayerHooks(&extras);
  RunOptions options;
  options.seed = replay.seed();
  options.maxFrames = replay.recordedFrames();
  if (replay.freshGames()) options.beforeFreshGame = [] { numberHandlesAfresh(services().audio); };
  RaceClock clock;
  bool headerWritten = false;
  bool matched = true;
  options.afterFrame = [&] {
    ++frames;
    matched = replay.frameEnd();
    if (!matched || stopSignalled()) return false;
    // The game after the raced one is not the ghost's.
    if (nextGameBegun) return false;
    if (frames <= fromFrame) return true;
    const GameState& g = game();
    if (!headerWritten) {
      std::puts(ghostHeaderLine(g.seed, g.fairGame == 1).c_str());
      headerWritten = true;
    }
    clock.frameEnded(g);
    std::puts(ghostSampleLine(clock.ms(), g).c_str());
    return true;
  };
  runGame(options);
  const bool whole = nextGameBegun || (matched && replay.finish());
  const bool verified = headerWritten && matched && whole && !stopSignalled();
  std::puts(verified ? "end verified" : "end failed");
  std::fflush(stdout);
  installPlayerHooks(nullptr);
  return verified ? 0 : 1;
}

}  // namespace bf
