// The player's menu as the program runs it: Escape in play, and the game-over
// screen after the name. It runs in the middle of one of the game's frames,
// on the program's own input and clock (never journaled, like a watch), and
// hands back only the choice, which the game journals. From it the player
// starts a new, daily or typed-seed game, reads both tables and watches their
// games, watches the demo, changes the options, reads the help or leaves.
// Left alone for a minute it plays the demo and shows the tables in turn.
#pragma once

#include <functional>
#include <string>

#include "app/board_session.h"
#include "app/watch_session.h"
#include "player/player_extras.h"

namespace bf {

struct MenuServices {
  // The program's own input and clock, under any recorder.
  WatchSource source;
  // Stops (true) and restarts the game's clock: the menu's time is no game's.
  std::function<void(bool hold)> holdGameClock;
  // Watches a row's kept game; "" or why it could not be watched.
  std::function<std::string(const ScoreEntry& entry, const std::string& tablePath)> watchRow;
  // Plays a game of the demo; true when the player did anything (which ends it).
  std::function<bool()> watchDemo;
  // The tables the menu shows: the main one and today's daily one ("" when
  // there is no home folder).
  std::string mainTable;
  std::function<std::string()> dailyTable;
  std::string assistedTable;  // the assisted games' table ("" for none)
  std::function<std::string()> today;  // the day's date, YYYY-MM-DD
  bool idleAttract = true;  // a minute without input plays the demo
  // The world board of the run (null for none): its game of the day, its
  // table and the question before a first game is sent. boardTick looks at
  // its answers (never waiting); watchJournal plays a fetched game and says
  // "" or why it could not.
  BoardSession* board = nullptr;
  std::function<void()> boardTick;
  std::function<std::string(const std::string& journal, const std::string& label)> watchJournal;
  // Puts the board at this address in place ("" for none); "" or why not.
  std::function<std::string(const std::string& url)> setBoard;
};

// What the menu shows first.
enum class MenuStart { Main, HighScores };

// Runs the menu; returns a kMenuChoice* (the next game in person.nextGame).
int runPlayerMenu(PlayerExtras::MenuPlace place, PlayerExtras& person, const MenuServices& menu,
                  MenuStart start = MenuStart::Main);

}  // namespace bf
