#include "app/verify.h"

#include <cstdio>

#include "app/journal_session.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "platform/stop_signals.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {

int verifyJournal(const std::string& path) {
  GameReplay replay;
  std::string error;
  if (!replay.load(path, error)) {
    std::fprintf(stderr, "brickfall: %s\n", error.c_str());
    return 1;
  }
  replay.install(false);
  // The game's extras as any replay has them: they keep nothing, and answer
  // what the recorded game was asked from the journal.
  PlayerExtras extras;
  installPlayerHooks(&extras);

  RunOptions options;
  options.seed = replay.seed();
  options.maxFrames = replay.recordedFrames();
  int livesBefore = 0;
  int livesLost = 0;
  options.frameStart = [&] { livesBefore = game().lives; };
  // A stop signal ends the check where it is: the frame that saw it acted on
  // it (as on a closed window), so it is not compared, and nothing is verified.
  bool stopped = false;
  options.afterFrame = [&] {
    if (game().lives < livesBefore) livesLost += livesBefore - game().lives;
    stopped = stopSignalled();
    return !stopped && replay.frameEnd();
  };
  const int code = runGame(options);
  const bool matched = !stopped && replay.finish() && code == 0;
  const GameState& g = game();
  const std::string seed = std::to_string(g.seed);
  std::printf("%s: seed %s, %d frames, score %d, level %d, lives lost %d, %s\n", path.c_str(),
              seed.c_str(), replay.frames(), g.score, g.level, livesLost,
              matched   ? ("every state hash matched (" + std::to_string(replay.frames()) + ")").c_str()
              : stopped ? ("NOT VERIFIED: stopped by a signal after " + std::to_string(replay.frames()) +
                           " of " + std::to_string(replay.recordedFrames()) + " frames")
                              .c_str()
                        : ("NOT VERIFIED: " + replay.report()).c_str());
  installPlayerHooks(nullptr);
  return matched ? 0 : 1;
}

}  // namespace bf
