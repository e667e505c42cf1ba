// Watching a kept game: its journal played in the window, exactly as it was
// played, with "REPLAY  name  score  speed" at the top and the viewer's own
// keys (Space pauses, Right/Left or F/S change the speed, Escape returns),
// which act at once whatever the watched game shows. A closed window or a stop
// signal ends it in any state, as a closed window. It may
// run in the middle of another game (from the game-over table): that game's
// state, random generator and picture handles are set aside and come back
// untouched, and nothing of the player's files changes.
#pragma once

#include <memory>
#include <string>

#include "platform/services.h"
#include "player/player_extras.h"

namespace bf {

struct WatchRequest {
  std::string journalPath;
  std::string label;       // "REPLAY  name  score"
  int startFrame = 0;      // the journal's frames before the game (run unseen, at full speed)
  std::string dailyDate;   // the daily game's date, "" for others
};

// The program's own input and clock, under any recorder: the viewer's keys
// and the pace come from these, and are never journaled.
struct WatchSource {
  std::shared_ptr<Input> input;
  std::shared_ptr<Clock> clock;
  bool live = true;  // a window: at the end the last frame waits for the viewer
  bool open = false;  // the window is open (watching from the game-over table)
};

enum class WatchEnd { Finished, Left, WindowClosed, Failed };

// The speeds, slowest first: a half, 1, 2, 4 and 8 game frames per shown frame.
constexpr int kWatchSpeeds = 5;
// "1/2x", "1x", "2x", "4x", "8x".
const char* watchSpeedName(int speed);

// Plays the journal. Failed with `error` (one line) when the journal cannot
// be read or the game went another way than recorded.
WatchEnd watchGame(const WatchRequest& request, const WatchSource& source,
                   const PlayerExtras& person, std::string& error);

// The label of a table row.
std::string watchLabel(const ScoreEntry& entry);

}  // namespace bf
