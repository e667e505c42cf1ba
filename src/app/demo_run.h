// The demo: games of the built-in player, one after another on fresh seeds,
// with "DEMO" in a corner, until the person takes over or leaves.
#pragma once

#include <functional>

#include "game/run.h"
#include "app/watch_session.h"
#include "player/player_extras.h"

namespace bf {

// Plays demo games on the installed services: each game on a fresh seed (the
// first on options.seed), a new one a few seconds after a game over. A click
// or a key other than Escape ends the demo game and starts the person's own,
// with `playerAfterFrame` after each of its frames. Escape or a closed window
// ends it all. options.maxFrames counts the frames of every game together.
// The built-in player's games enter no table and show no hints; the person's
// game has `extras` as they were given. Returns runGame's exit code of the last game.
int runDemo(RunOptions options, PlayerExtras& extras, std::function<bool()> playerAfterFrame);

// One demo game in the middle of another game (from the player's menu), on
// the program's own input and clock (`source`, never journaled), with
// "DEMO" and what ends it at the top. The game in play is set aside and
// comes back untouched. Ends a few seconds after its game over, or at once
// when the person clicks, presses a key, closes the window or a stop signal
// comes: true then.
bool watchDemoWithin(const WatchSource& source, const PlayerExtras& person);

}  // namespace bf
