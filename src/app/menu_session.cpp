/*
 * Runs the player's menu, paused in play or on the game-over screen, as a loop that returns the
 * player's choice to the caller. runPlayerMenu puts the menu's own input and clock in place for
 * that time and restores the services afterwards. Inside, MenuRun::run repeats one cycle: pump the
 * input, read it into a MenuInput, hand that to the step method of the screen in view, then draw.
 * The step methods share screen_, message_ and the person's settings, and the loop ends once
 * result_ is no longer -2; the details of a chosen next game are left in person.nextGame.
 */
#include "app/menu_session.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "platform/draw_state.h"
#include "platform/key_names.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "player/help_panel.h"
#include "player/kept_games.h"
#include "player/menu.h"
#include "player/name_text.h"
#include "player/settings.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kNapMs = 15;            // between two looks at the input
constexpr int kClickGraceMs = 600;    // a click meant for the game does not choose at once
constexpr int kAttractAfterMs = 60000;  // a minute without input plays the demo
constexpr int kAttractTableMs = 8000;   // each table shown this long in turn
// Bounds the typed text only; the number itself is held to 32 bits when Enter is pressed.
constexpr size_t kSeedDigits = 20;    // "-9223372036854775808"
// At the 8 pixels a character that the drawing code here reckons with, a full line is 608 pixels
// wide.
constexpr size_t kLineCharacters = 76;

// Ids of the main menu's rows and of the two answers on the board's question. The order on screen
// comes from buildMain and openAsk, not from here.
enum Item {
  kResume,
  kPlayAgain,
  kNewGame,
  kDailyGame,
  kPlaySeed,
  kHighScores,
  kWatchDemo,
  kOptions,
  kHelp,
  kLeave,
  kRace,
  kBoardGame,
  kBoardTable,
  kAnswerYes,
  kAnswerNo,
};

// Ids of the Options rows, which changeOption switches on. The keys screen calls it with -1, so no
// option may have that value.
enum OptionId {
  kOptMusic,
  kOptMusicVolume,
  kOptEffects,
  kOptEffectsVolume,
  kOptVolume,
  kOptScreen,
  kOptSensitivity,
  kOptMouseMode,
  kOptPaddleSpeed,
  kOptReduceFlashing,
  kOptCapsuleMarks,
  kOptHighContrast,
  kOptAssist,
  kOptRaceBest,
  kOptBoardSending,
  kOptBoardAddress,
  kOptKeys,
  kOptBack,
};

// In rising order, so that a positive delta in stepAlong raises the value.
constexpr int kSensitivities[] = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400};
// Rising too. changeOption names the ends 60 and 100 itself, so a change here needs one there.
constexpr int kAssists[] = {60, 70, 80, 90, 100};

std::string onOff(bool on) { return on ? "on" : "off"; }
std::string percent(int value) { return std::to_string(value) + " %"; }

// One step along a list of values (a value not in it goes to the nearest).
template <size_t N>
int stepAlong(const int (&values)[N], int value, int delta) {
  // A tie keeps the earlier entry, since only a strictly closer one replaces it. Along
  // kSensitivities, 110 is nearest to 100 at index 3, so a delta of 1 gives 125; at 400 the clamp
  // holds a step up where it is.
  size_t at = 0;
  for (size_t i = 0; i < N; ++i)
    if (std::abs(values[i] - value) < std::abs(values[at] - value)) at = i;
  const int next = std::clamp(int(at) + delta, 0, int(N) - 1);
  return values[size_t(next)];
}

// A table's row as the menus show it: place, name, score, level, and the
// marks: "*" the game can be watched, "1st" a player's first daily game.
std::string tableRow(size_t place, const ScoreEntry& entry) {
  // The column widths are fixed to stay under kTableHeader. Both marks are replaced by as many
  // blanks when they are not set, so what a caller adds after the row, such as the date, still
  // lines up.
  return padLeft(std::to_string(place + 1), 2) + ". " + padRight(forDisplay(entry.name), kScoreNameLength) +
         padLeft(std::to_string(entry.score), 9) + "  " + padLeft(std::to_string(entry.level), 3) +
         (entry.watchable ? "  *" : "   ") + (entry.firstOfDay ? " 1st" : "    ");
}
// The four blanks stand over the place, its dot and a space; "Score" ends where the nine-wide
// score column ends.
const std::string kTableHeader = "    " + padRight("Name", kScoreNameLength) + "    Score  Lvl";

// The cut comes after forDisplay, so the limit applies to the text that is drawn. One of 80 bytes
// keeps its first 73 and gains three dots, 76 in all.
std::string shortLine(const std::string& text) {
  std::string shown = forDisplay(text);
  if (shown.size() > kLineCharacters) shown = shown.substr(0, kLineCharacters - 3) + "...";
  return shown;
}

// The game's drawing state, the services and the pointer's confinement as they
// were; the menu puts its own input and clock in place for its time.
struct MenuAside {
  Services services;
  DrawState draw;
  // The copies are made by the initialisers, before the body replaces the input and the clock. The
  // calls need bf:: because the member named services hides the function.
  explicit MenuAside(const WatchSource& source) : services(bf::services()), draw(currentDrawState()) {
    bf::services().input = source.input;
    bf::services().clock = source.clock;
  }
  // Assigns the whole Services value back, so a display or audio service replaced while the menu
  // was up is undone as well.
  ~MenuAside() {
    bf::services() = services;
    restoreDrawState(draw);
  }
  // A copy would restore the services a second time when it was destroyed.
  MenuAside(const MenuAside&) = delete;
  MenuAside& operator=(const MenuAside&) = delete;
};

// One opening of the menu, with each screen's state kept between two looks at the input. It holds
// references to the person's extras and to the menu's services, so both must outlive it; changed
// settings go straight into person_.
class MenuRun {
 public:
  MenuRun(PlayerExtras::MenuPlace place, PlayerExtras& person, const MenuServices& menu)
      : place_(place), person_(person), menu_(menu) {}

  // Loops until result_ holds a choice and returns it. Nothing sets result_ back to -2, so an
  // object serves for one run.
  int run(MenuStart start);

 private:
  // The value picks the step method in run and the drawing method in draw; a new screen needs a
  // case in both.
  enum class Screen { Main, Seed, Scores, Options, Keys, Help, Board, Ask, Address };
  bool gameOver() const { return place_ == PlayerExtras::MenuPlace::GameOver; }
  Input& input() { return *menu_.source.input; }
  void buildMain();
  void buildOptions();
  void openScores(int tab);
  // The tables' tabs: each one's label and path.
  std::vector<std::pair<std::string, std::string>> tables() const;
  // One look at the input for the screen in view.
  void stepMain(const MenuInput& in);
  void stepSeed(const MenuInput& in);
  void stepSeedKeys(const MenuInput& in);
  void stepScores(const MenuInput& in);
  void stepOptions(const MenuInput& in);
  void stepHelp(const MenuInput& in);
  void stepKeys(const MenuInput& in);
  // The world board's table, and the question before a first game is sent.
  void openBoard();
  void stepBoard(const MenuInput& in);
  void drawBoard();
  void watchBoardRow();
  void stepAddress(const MenuInput& in);
  void drawAddress();
  void openAsk();
  void stepAsk(const MenuInput& in);
  void drawAsk();
  // The board's rows shown: the top ones, then the player's own when lower.
  std::vector<BoardRow> boardRows() const;
  void buildKeys();
  void drawKeys();
  void draw();
  void drawMain();
  void drawGameOverTable();
  // Plays the row's kept game again as a race against it (daily tables only).
  void raceRow(const ScoreTable& table, const std::string& path, int row);
  void drawSeed();
  void drawScores();
  void drawOptions();
  void drawHelpPage();
  // `stepping`: Left or Right (else Enter or a click, which go round).
  void changeOption(int id, int delta, bool stepping = true);
  // Watches row `row` of `table` (kept at `path`); the screen's line says why not.
  void watchRow(ScoreTable& table, const std::string& path, int row);
  void chooseNext(PlayerExtras::NextGame::Kind kind, int64_t seed = 0);
  void setTyping(bool on);
  // Plays the demo and shows the tables in turn until the player does anything.
  void attract();
  bool leaveAsked() { return input().quitRequested() || stopSignalled(); }

  PlayerExtras::MenuPlace place_;
  PlayerExtras& person_;
  const MenuServices& menu_;
  Screen screen_ = Screen::Main;
  int result_ = -2;  // a kMenuChoice* once chosen
  // buildOptions and buildKeys carry the selected row over a rebuild; buildMain does not.
  MenuList main_, options_, keys_;
  int capturing_ = -1;  // the binding waiting for its new key, -1 for none
  int lastX_ = -1, lastY_ = -1;
  // openedMs_ starts the grace time for clicks on the main screen. idleSinceMs_ restarts at each
  // input and decides when the demo begins.
  int openedMs_ = 0, idleSinceMs_ = 0;
  std::string message_;
  // The game-over screen: the table has the keys, and its picked row.
  bool tableFocus_ = false;
  // An index from 0 into person_.table, also used by the "Race picked row" item while the menu has
  // the keys.
  int pickedRow_ = 0;
  // Typing a seed.
  std::string seedText_;
  // What setTyping last asked of the input, so that only a change reaches it.
  bool typing_ = false;
  // The tables screen: main (0) or today's daily table (1).
  int tab_ = 0;
  // Read from shownPath_ by openScores. What watchRow marks in it is lost when a tab is opened
  // again.
  ScoreTable shownTable_;
  std::string shownPath_;
  int scoresRow_ = 0;
  int helpPage_ = 0;
  // The world board's screen: its picked row, and the row being fetched to watch.
  int boardRow_ = 0;
  // While this is set, stepBoard follows the fetch and takes nothing but Escape or back.
  // boardWatched_ is a copy, so messages still name the right game if the table's rows change
  // meanwhile.
  bool boardFetching_ = false;
  BoardRow boardWatched_;
  MenuList ask_;
  std::string addressText_;
};

// Builds the rows afresh for the place, a next game already chosen, a raceable table, and whether
// there is a board or a demo. It has to run again when the board changes, as stepAddress sees to.
void MenuRun::buildMain() {
  const float x = gameOver() ? 20.0f : 190.0f;
  const float width = gameOver() ? 184.0f : 260.0f;
  // With a board's two rows the paused menu's rows close up to stay in its panel.
  const bool closer = menu_.board && !gameOver();
  // Paused with a board and the demo there are eleven rows. From 98 at 26 each they would end at
  // 384, below the panel's bottom at 356 (56 + 300 in drawMain); from 90 at 22 each they end at
  // 332.
  main_ = MenuList(x, gameOver() ? 112.0f : closer ? 90.0f : 98.0f, width, closer ? 22.0f : 26.0f);
  auto add = [&](int id, const char* label, char key = 0) { main_.items.push_back({id, label, "", key}); };
  using Kind = PlayerExtras::NextGame::Kind;
  if (gameOver() && person_.nextChosen) {
    // The game chosen in play, its score entered first: its own words.
    const PlayerExtras::NextGame& next = person_.nextGame;
    const std::string label = next.kind == Kind::Seed    ? "Play seed " + std::to_string(next.seed)
            : next.kind == Kind::Daily ? "Play the daily game"
            : next.kind == Kind::Plain ? "Play a new game"
            : next.kind == Kind::Race  ? "Race " + forDisplay(next.raceLabel)
                                       : "Play again";
    // The row keeps the id kPlayAgain, so choosing it calls chooseNext with Kind::Same, which
    // leaves the stored nextGame untouched.
    main_.items.push_back({kPlayAgain, label, "", 0});
  } else if (gameOver())
    add(kPlayAgain, "Play again");
  else
    add(kResume, "Resume");
  // The way to race for a player without R: the table's picked row (at first
  // the game just played).
  if (gameOver() && raceableTable(person_.scoresPath) && !person_.table.entries().empty())
    add(kRace, "Race picked row");
  add(kNewGame, "New game");
  add(kDailyGame, "Daily game");
  if (menu_.board) {
    add(kBoardGame, "World board game");
    add(kBoardTable, "World board");
  }
  add(kPlaySeed, "Play a seed...");
  add(kHighScores, "High scores");
  add(kWatchDemo, "Watch the demo");
  add(kOptions, "Options");
  add(kHelp, "Help");
  add(kLeave, "Leave", 'q');
  if (!menu_.watchDemo)
    std::erase_if(main_.items, [](const MenuItem& item) { return item.id == kWatchDemo; });
  // What the player was on the way to.
  if (person_.leaving) {
    // Leaving is tested first: with a next game chosen as well, the menu still opens on Leave.
    main_.select(kLeave);
  } else if (person_.nextChosen) {
    main_.select(kPlayAgain);
  }
}

// Builds the rows from the settings as they stand, so it must follow each change for the shown
// values to be right.
void MenuRun::buildOptions() {
  const Settings& s = person_.settings;
  // The index still fits when a board is set or removed: the extra row for sending games comes
  // below the address row, from which that is done.
  const int keep = options_.items.empty() ? 0 : options_.selected;
  // One row more with a board: the rows close up to keep inside the panel.
  options_ = MenuList(120.0f, 72.0f, 400.0f, menu_.board ? 20.0f : 22.0f);
  auto add = [&](int id, const char* label, std::string value) {
    options_.items.push_back({id, label, std::move(value), 0});
  };
  add(kOptMusic, "Music", onOff(s.musicOn));
  add(kOptMusicVolume, "Music volume", percent(s.musicVolume));
  add(kOptEffects, "Effects", onOff(s.effectsOn));
  add(kOptEffectsVolume, "Effects volume", percent(s.effectsVolume));
  add(kOptVolume, "Master volume", percent(s.volume));
  add(kOptScreen, "Screen", s.fullScreen ? "full screen" : "window");
  add(kOptSensitivity, "Mouse sensitivity", percent(s.mouseSensitivity));
  add(kOptMouseMode, "Mouse mode", s.relativeMouse ? "relative" : "absolute");
  add(kOptPaddleSpeed, "Keys and pad speed", percent(s.paddleSpeed));
  add(kOptReduceFlashing, "Reduce flashing", onOff(s.reduceFlashing));
  add(kOptCapsuleMarks, "Capsule marks", onOff(s.capsuleMarks));
  add(kOptHighContrast, "High-contrast HUD", onOff(s.highContrastHud));
  // Counts from the next game; an assisted game has a table of its own.
  add(kOptAssist, "Game speed (next game)", percent(s.assist));
  add(kOptRaceBest, "Daily: race my best", onOff(s.raceBest));
  // The world board: its address (typed on a screen of its own), then
  // whether games go there.
  add(kOptBoardAddress, "World board", menu_.board ? menu_.board->shownAddress() : "off");
  if (menu_.board) {
    // An answer that is neither yes nor no shows as "ask first".
    const BoardAccount::Answer answer = menu_.board->answer();
    add(kOptBoardSending, "Send games to the board",
        answer == BoardAccount::Answer::Yes ? "yes" : answer == BoardAccount::Answer::No ? "no" : "ask first");
  }
  add(kOptKeys, "Keys...", "");
  add(kOptBack, "Back", "");
  options_.selected = keep;
}

// Changes one option, then applies the settings, saves them if there is a settings file and
// rebuilds the rows. On/off options ignore delta. A failed save leaves the change in force and
// shows the warning; an id without a case returns before any of this.
void MenuRun::changeOption(int id, int delta, bool stepping) {
  Settings& s = person_.settings;
  // Steps of 10 held to 0 to 100, so 95 with a delta of 1 becomes 100.
  auto volume = [&](int& v) { v = std::clamp(v + 10 * delta, 0, 100); };
  switch (id) {
    case kOptMusic: s.musicOn = !s.musicOn; break;
    case kOptMusicVolume: volume(s.musicVolume); break;
    case kOptEffects: s.effectsOn = !s.effectsOn; break;
    case kOptEffectsVolume: volume(s.effectsVolume); break;
    case kOptVolume: volume(s.volume); break;
    // The setting flips only when setFullScreen reports success, so the value saved agrees with
    // the screen.
    case kOptScreen:
      // The menu's switch is the viewer's own, like F11 outside a game.
      if (setFullScreen(!s.fullScreen)) s.fullScreen = !s.fullScreen;
      break;
    case kOptSensitivity: s.mouseSensitivity = stepAlong(kSensitivities, s.mouseSensitivity, delta); break;
    case kOptMouseMode: s.relativeMouse = !s.relativeMouse; break;
    case kOptPaddleSpeed: s.paddleSpeed = std::clamp(s.paddleSpeed + 10 * delta, 50, 200); break;
    case kOptReduceFlashing: s.reduceFlashing = !s.reduceFlashing; break;
    case kOptCapsuleMarks: s.capsuleMarks = !s.capsuleMarks; break;
    case kOptHighContrast: s.highContrastHud = !s.highContrastHud; break;
    case kOptRaceBest: s.raceBest = !s.raceBest; break;
    case kOptBoardSending:
      // Sets yes unless the answer is yes already, so an undecided player gets yes at the first
      // press.
      if (menu_.board) menu_.board->setAnswer(menu_.board->answer() != BoardAccount::Answer::Yes);
      break;
    case -1: break;  // the keys, changed by their own screen
    // Enter passes a delta of 1 with stepping false, which walks down from 100 through 90, 80 and
    // 70 to 60; the next press finds 60 and goes back to 100. Left and Right use their own delta
    // and stop at both ends.
    case kOptAssist:
      // Enter and a click go round: 100, then slower, then back to 100.
      s.assist = delta > 0 && s.assist == 60 && !stepping ? 100 : stepAlong(kAssists, s.assist, stepping ? delta : -1);
      break;
    default: return;
  }
  person_.applyPlayerSettings();
  std::string warning;
  if (!person_.settingsPath.empty() && !saveSettings(person_.settingsPath, s, warning)) message_ = warning;
  buildOptions();
}

// Asked afresh on each call, so the daily tab's date and path are whatever today and dailyTable
// return at that moment. "Main" is in the list unconditionally, so it is never empty, which the
// clamp in openScores relies on.
std::vector<std::pair<std::string, std::string>> MenuRun::tables() const {
  std::vector<std::pair<std::string, std::string>> tabs{{"Main", menu_.mainTable}};
  if (menu_.dailyTable) tabs.emplace_back("Daily " + (menu_.today ? menu_.today() : std::string()), menu_.dailyTable());
  if (!menu_.assistedTable.empty()) tabs.emplace_back("Assisted", menu_.assistedTable);
  return tabs;
}

void MenuRun::openScores(int tab) {
  tab_ = tab;
  const std::vector<std::pair<std::string, std::string>> tabs = tables();
  // The number of tabs varies, so an index past the last is pulled back to it.
  tab_ = std::clamp(tab, 0, int(tabs.size()) - 1);
  shownPath_ = tabs[size_t(tab_)].second;
  shownTable_ = ScoreTable{};
  message_.clear();
  // Without a path there is no file to read: the table stays empty and drawScores gives the
  // reason.
  if (!shownPath_.empty()) {
    const ScoreFileResult read = readScores(shownPath_, 0);
    shownTable_ = read.table;
    if (!read.warning.empty()) message_ = read.warning;
  }
  scoresRow_ = 0;
}

// Screens that take letters turn this on when they open and off on their way out. run turns it off
// once more at its end, and a repeat returns at once.
void MenuRun::setTyping(bool on) {
  if (typing_ == on) return;
  typing_ = on;
  input().setTextInput(on);
}

// Ends the menu with a next game. Kind::Same returns early when a game was chosen in play, because
// writing kind and seed here would replace that choice by a plain replay.
void MenuRun::chooseNext(PlayerExtras::NextGame::Kind kind, int64_t seed) {
  // The game chosen in play, before its score was entered, is the one played next.
  if (kind == PlayerExtras::NextGame::Kind::Same && person_.nextChosen) {
    result_ = kMenuChoiceNextGame;
    return;
  }
  person_.nextGame.kind = kind;
  person_.nextGame.seed = seed;
  result_ = kMenuChoiceNextGame;
}

// Tests the row in turn for a kept game, a daily table and a journal with fair levels. The first
// failure becomes the message and leaves nextGame alone; success clears nextGame before filling
// it, so nothing of an earlier choice remains.
void MenuRun::raceRow(const ScoreTable& table, const std::string& path, int row) {
  // Also covers an empty table, where even the default row 0 is out of range.
  if (row < 0 || row >= int(table.entries().size())) return;
  const ScoreEntry& entry = table.entries()[size_t(row)];
  const std::string name = "Row " + std::to_string(row + 1);
  std::string problem;
  if (!entry.watchable)
    problem = name + " has no game kept to race";
  else if (!raceableTable(path))
    problem = "Only daily games can be raced: their levels are the same for everyone";
  else if (!fairJournal(keptGamePath(path, entry.game)))
    problem = name + " was played before daily levels were fair: it cannot be raced";
  if (!problem.empty()) {
    message_ = problem;
    return;
  }
  person_.nextGame = {};
  person_.nextGame.kind = PlayerExtras::NextGame::Kind::Race;
  person_.nextGame.seed = entry.seed;
  person_.nextGame.raceJournal = keptGamePath(path, entry.game);
  // The frame at which the row's game starts, since its journal may hold earlier games too.
  person_.nextGame.raceFrom = entry.gameStart;
  person_.nextGame.raceLabel = entry.name;
  result_ = kMenuChoiceNextGame;
}

// Plays the row's kept game through menu_.watchRow, which returns an empty string when all went
// well. On a problem the row is marked unwatchable with the reason: its star goes, and another try
// repeats the message without playing anything.
void MenuRun::watchRow(ScoreTable& table, const std::string& path, int row) {
  if (row < 0 || row >= int(table.entries().size())) return;
  ScoreEntry& entry = table.entries()[size_t(row)];
  const std::string name = "Row " + std::to_string(row + 1);
  if (!entry.watchable) {
    // An entry with neither a game nor a stored problem had nothing kept; otherwise the stored
    // problem is the reason shown.
    message_ = name + (entry.game.empty() && entry.watchProblem.empty() ? " has no game kept to watch"
                                                                        : " cannot be watched: " + entry.watchProblem);
    return;
  }
  if (!menu_.watchRow) return;
  const std::string problem = menu_.watchRow(entry, path);
  // Keys and clicks left over from the viewing would otherwise act on the menu.
  drainMenuInput();
  if (!problem.empty()) {
    entry.watchable = false;
    entry.watchProblem = problem;
    message_ = name + " cannot be watched: " + problem;
  } else {
    message_.clear();
  }
}

// Takes one look at the input in order of precedence: the table while it has the keys, then the
// pointer and shortcuts on the game-over screen, then the menu's rows. A branch that acts returns,
// so one press is not used twice.
void MenuRun::stepMain(const MenuInput& in) {
  // A click 400 ms after opening is dropped, one at 600 ms counts. Keys work from the start, as
  // only use.click is cleared.
  const bool clicksCount = milliseconds() - openedMs_ >= kClickGraceMs;
  MenuInput use = in;
  if (!clicksCount) use.click = false;
  const auto& rows = person_.table.entries();
  if (gameOver() && tableFocus_) {
    // The table has the keys: rows are picked and watched, Left or Escape go back.
    if (!rows.empty()) {
      const int last = int(rows.size()) - 1;
      // Down and Up in the same look cancel out, and the pick stops at either end.
      pickedRow_ = std::clamp(pickedRow_ + in.down - in.up, 0, last);
    }
    if (in.escape || in.back || in.left || in.tab) tableFocus_ = false;
    if (in.enter || in.watch) watchRow(person_.table, person_.scoresPath, pickedRow_);
    if (in.race) raceRow(person_.table, person_.scoresPath, pickedRow_);
    return;
  }
  if (gameOver()) {
    // A click on a row of the table watches it; the pointer over it picks it.
    const float top = 132.0f;
    // The rows are 24 pixels high from y 132, as drawGameOverTable lays them out. A pointer at y
    // 190 gives (190 - 132) / 24, about 2.4, so row 2, the third. With no rows the range is empty.
    if (in.pointerX >= 222 && in.pointerX < 628 && in.pointerY >= int(top) &&
        in.pointerY < int(top + 24.0f * float(rows.size()))) {
      const int row = int((float(in.pointerY) - top) / 24.0f);
      // A pointer at rest leaves alone the row picked with the keys.
      if (in.pointerMoved) pickedRow_ = row;
      if (use.click) {
        pickedRow_ = row;
        watchRow(person_.table, person_.scoresPath, row);
        return;
      }
    }
    // An empty table has nothing to pick, so the keys stay with the menu.
    if ((in.right || in.tab) && !rows.empty()) {
      tableFocus_ = true;
      return;
    }
    if (in.watch) {
      watchRow(person_.table, person_.scoresPath, pickedRow_);
      return;
    }
    if (in.race) {
      raceRow(person_.table, person_.scoresPath, pickedRow_);
      return;
    }
  }
  const MenuList::Result r = main_.step(use);
  if (r.event == MenuList::Event::Back) {
    // Escape (or the right button) resumes a game in play; on the game-over
    // screen Escape leaves, as it always did (the right button does nothing there).
    if (!gameOver())
      result_ = kMenuChoiceCarryOn;
    else if (in.escape)
      result_ = kMenuChoiceLeave;
    return;
  }
  if (r.event != MenuList::Event::Chosen) return;
  using Kind = PlayerExtras::NextGame::Kind;
  switch (r.id) {
    case kResume: result_ = kMenuChoiceCarryOn; break;
    case kPlayAgain: chooseNext(Kind::Same); break;
    case kNewGame: chooseNext(Kind::Plain); break;
    case kDailyGame: chooseNext(Kind::Daily); break;
    case kPlaySeed:
      screen_ = Screen::Seed;
      seedText_.clear();
      message_.clear();
      setTyping(true);
      break;
    case kHighScores:
      screen_ = Screen::Scores;
      openScores(0);
      break;
    case kWatchDemo:
      if (menu_.watchDemo) menu_.watchDemo();
      // Whatever ended the demo must not choose a row here.
      drainMenuInput();
      break;
    case kOptions:
      screen_ = Screen::Options;
      message_.clear();
      buildOptions();
      // buildOptions carries the old row over; a new visit starts at the top.
      options_.selected = 0;
      break;
    case kHelp:
      screen_ = Screen::Help;
      helpPage_ = 0;
      break;
    case kLeave: result_ = kMenuChoiceLeave; break;
    case kRace: raceRow(person_.table, person_.scoresPath, pickedRow_); break;
    // A day the board gave yesterday fails the date test, and useKeptDay is tried only after that.
    // Without a board the choice does nothing.
    case kBoardGame:
      // Today's game as the board gives it, else as it gave it earlier today.
      if (menu_.board && ((menu_.board->day() && menu_.board->day()->date == (menu_.today ? menu_.today() : "")) ||
                          menu_.board->useKeptDay(menu_.today ? menu_.today() : ""))) {
        chooseNext(Kind::Board);
      } else if (menu_.board) {
        // Asked again; the item works as soon as the board answers.
        menu_.board->refreshDay();
        message_ = menu_.board->dayProblem().empty()
                       ? "The board has not given today's game yet: try again in a moment"
                       : "The board did not answer (" + menu_.board->dayProblem() + "): try again later";
      }
      break;
    case kBoardTable: openBoard(); break;
    default: break;
  }
}

// The seed screen's buttons for a player with the mouse alone: ten digits, the
// minus sign and one back, in a row, then Play under them.
constexpr float kSeedKeysX = 108.0f, kSeedKeysY = 290.0f, kSeedKeyWidth = 36.0f, kSeedKeyHeight = 24.0f;
// stepSeed relies on this order: indexes 0 to 10 type their character and 11 takes one back.
constexpr const char* kSeedKeys[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "-", "<"};
constexpr float kSeedPlayX = 280.0f, kSeedPlayY = 322.0f, kSeedPlayWidth = 80.0f;

// Turns a click on a button into the input the keyboard would have given and hands it to
// stepSeedKeys, so both ways meet the same checks. A click at x 200 on the row of digits is button
// (200 - 108) / 36 = 2, which types a 2.
void MenuRun::stepSeed(const MenuInput& in) {
  MenuInput use = in;
  bool erase = false;
  if (in.click) {
    const float x = float(in.pointerX), y = float(in.pointerY);
    if (y >= kSeedKeysY && y < kSeedKeysY + kSeedKeyHeight && x >= kSeedKeysX &&
        x < kSeedKeysX + kSeedKeyWidth * float(std::size(kSeedKeys))) {
      const size_t key = size_t((x - kSeedKeysX) / kSeedKeyWidth);
      if (key < 11) use.typed = kSeedKeys[key][0];
      erase = key == 11;
    }
    if (y >= kSeedPlayY && y < kSeedPlayY + kSeedKeyHeight && x >= kSeedPlayX && x < kSeedPlayX + kSeedPlayWidth)
      use.enter = true;
  }
  if (erase && !seedText_.empty()) seedText_.pop_back();
  stepSeedKeys(use);
}

// Edits the seed, then on Enter checks it and chooses the game. The edits come first, so a digit
// that arrives in the same look as Enter still counts.
void MenuRun::stepSeedKeys(const MenuInput& in) {
  if (in.escape || in.back) {
    setTyping(false);
    screen_ = Screen::Main;
    return;
  }
  // keyHit returns a count, so several presses between two looks each remove a character.
  for (int n = keyHit(kKeyBackspace); n > 0 && !seedText_.empty(); --n) seedText_.pop_back();
  // A minus sign is taken only as the first character.
  if (in.typed != 0 && seedText_.size() < kSeedDigits &&
      ((in.typed >= '0' && in.typed <= '9') || (in.typed == '-' && seedText_.empty())))
    seedText_ += char(in.typed);
  // A controller has no letters: Up and Down turn the last digit, Right adds
  // one and Left takes one away.
  if (in.right > 0 && seedText_.size() < kSeedDigits) seedText_ += '0';
  if (in.left > 0 && !seedText_.empty()) seedText_.pop_back();
  const int turn = in.up - in.down;
  if (turn != 0) {
    // There must be a digit to turn: with only a minus sign, Up first makes "-0" and then "-1".
    if (seedText_.empty() || seedText_.back() == '-') seedText_ += '0';
    // In C++ the remainder of a negative number is negative or zero, so 10 is added and the
    // remainder taken again: from 0 with a turn of -1, -1 becomes 9.
    const int digit = ((seedText_.back() - '0' + turn) % 10 + 10) % 10;
    seedText_.back() = char('0' + digit);
  }
  if (!in.enter) return;
  // strtoll sets errno on overflow but never clears it, so an old ERANGE would refuse a good seed.
  errno = 0;
  char* end = nullptr;
  // Read as a wide number first, so that 4000000000 is parsed whole and then refused by the range
  // check. Leftover characters show as an end that is not at the terminating zero.
  const long long seed = std::strtoll(seedText_.c_str(), &end, 10);
  // A game's seed is a 32-bit number, as the pause screen shows it.
  if (seedText_.empty() || seedText_ == "-" || errno == ERANGE || end == nullptr || *end != '\0' ||
      seed < std::numeric_limits<int32_t>::min() || seed > std::numeric_limits<int32_t>::max()) {
    message_ = "A seed is a whole number from -2147483648 to 2147483647";
    return;
  }
  setTyping(false);
  chooseNext(PlayerExtras::NextGame::Kind::Seed, int64_t(seed));
}

// Handles the tabs first, then the rows. Changing the tab loads another table through openScores,
// which also sets the picked row back to the first.
void MenuRun::stepScores(const MenuInput& in) {
  const int tabs = int(tables().size());
  // The tabs' labels at the top can be clicked too.
  bool clickedTab = false;
  if (in.click && in.pointerY >= 74 && in.pointerY < 94 && in.pointerX >= 40 && in.pointerX < 600) {
    // The tabs share the 560 pixels from x 40 equally, as drawScores draws them: with three, a
    // click at x 300 gives 260 * 3 / 560 = 1, the middle one.
    const int tab = std::min(tabs - 1, (in.pointerX - 40) * tabs / 560);
    if (tab != tab_) openScores(tab);
    clickedTab = true;
  }
  // Goes round at both ends. Adding tabs - 1 stands for one step back without a negative index:
  // from tab 0 of 3, Left gives 2.
  if (in.left != in.right && tabs > 1) openScores((tab_ + (in.right > in.left ? 1 : tabs - 1)) % tabs);
  // Looked up after the tab changes above, since openScores replaces shownTable_.
  const auto& rows = shownTable_.entries();
  if (!rows.empty()) scoresRow_ = std::clamp(scoresRow_ + in.down - in.up, 0, int(rows.size()) - 1);
  const float top = 126.0f;
  // The row under the pointer, or -1 for none, by the same 24-pixel rows from y 126 that
  // drawScores uses.
  int under = -1;
  if (in.pointerX >= 48 && in.pointerX < 592 && in.pointerY >= int(top) &&
      in.pointerY < int(top + 24.0f * float(rows.size())))
    under = int((float(in.pointerY) - top) / 24.0f);
  if (under >= 0 && in.pointerMoved) scoresRow_ = under;
  if (in.escape || in.back) {
    screen_ = Screen::Main;
    message_.clear();
    return;
  }
  if (in.click && under >= 0 && !clickedTab) {
    scoresRow_ = under;
    watchRow(shownTable_, shownPath_, under);
  } else if (in.enter || in.watch) {
    watchRow(shownTable_, shownPath_, scoresRow_);
  } else if (in.race) {
    raceRow(shownTable_, shownPath_, scoresRow_);
  }
}

// The Back, address and keys rows are dealt with first. The rest go to changeOption, where Enter
// or a click goes round its values and Left or Right steps along them.
void MenuRun::stepOptions(const MenuInput& in) {
  const MenuList::Result r = options_.step(in);
  if (r.event == MenuList::Event::Back || (r.event == MenuList::Event::Chosen && r.id == kOptBack)) {
    screen_ = Screen::Main;
    return;
  }
  // The address has no values to step along, so a change event opens its screen just as Enter
  // does.
  if ((r.event == MenuList::Event::Chosen || r.event == MenuList::Event::Changed) && r.id == kOptBoardAddress) {
    // Without setBoard the address cannot be changed from here, and the row does nothing.
    if (!menu_.setBoard) return;
    screen_ = Screen::Address;
    addressText_ = person_.settings.boardUrl;
    message_.clear();
    setTyping(true);
    return;
  }
  if (r.event == MenuList::Event::Chosen && r.id == kOptKeys) {
    screen_ = Screen::Keys;
    message_.clear();
    buildKeys();
    keys_.selected = 0;
    return;
  }
  if (r.event == MenuList::Event::Chosen) changeOption(r.id, 1, false);
  if (r.event == MenuList::Event::Changed) changeOption(r.id, r.delta);
}

// Each binding's row has its index in kKeyBindingLines as id, which stepKeys uses directly.
// "Default keys" has the number of bindings as its id, one past the last index, and "Back" has -1.
void MenuRun::buildKeys() {
  const int keep = keys_.items.empty() ? 0 : keys_.selected;
  keys_ = MenuList(100.0f, 96.0f, 440.0f, 26.0f);
  keys_.arrows = false;
  const KeyBindings& keys = person_.settings.keys;
  for (size_t k = 0; k < std::size(kKeyBindingLines); ++k) {
    std::string does = kKeyBindingLines[k].does;
    // The cast is needed because toupper is undefined for a negative char other than EOF.
    does[0] = char(std::toupper(static_cast<unsigned char>(does[0])));
    // The field is a pointer to a member of KeyBindings, so this expression reads the key name of
    // binding k.
    keys_.items.push_back({int(k), does, forDisplay(shownKeyName(keys, keys.*kKeyBindingLines[k].field)), 0});
  }
  keys_.items.push_back({int(std::size(kKeyBindingLines)), "Default keys", "", 0});
  keys_.items.push_back({-1, "Back", "", 0});
  keys_.selected = keep;
}

// Either a row is being chosen, or capturing_ holds the index of a binding that waits for its new
// key. A refused key leaves the capture running with the reason shown, until another key is
// accepted or Escape ends it.
void MenuRun::stepKeys(const MenuInput& in) {
  const int defaults = int(std::size(kKeyBindingLines));
  if (capturing_ >= 0) {
    // The next key pressed is the new one; Escape keeps the old.
    const std::string pressed = takePressedKeyName();
    if (in.escape || in.back) {
      capturing_ = -1;
      message_.clear();
      return;
    }
    if (pressed.empty()) return;
    const std::string name = canonicalKeyName(pressed);
    // The new name is tried in a copy, so the person's bindings stay as they were when the name
    // alone, or the set of keys together, has a problem.
    KeyBindings keys = person_.settings.keys;
    keys.*kKeyBindingLines[size_t(capturing_)].field = name;
    std::string problem = keyNameProblem(name);
    if (problem.empty()) problem = keyBindingsProblem(keys);
    if (!problem.empty()) {
      message_ = problem;
      return;
    }
    capturing_ = -1;
    message_.clear();
    person_.settings.keys = keys;
    // The id -1 changes no option; the call is for the end of changeOption, which applies and
    // saves the settings.
    changeOption(-1, 0);
    buildKeys();
    return;
  }
  const MenuList::Result r = keys_.step(in);
  if (r.event == MenuList::Event::Back || (r.event == MenuList::Event::Chosen && r.id < 0)) {
    screen_ = Screen::Options;
    message_.clear();
    return;
  }
  if (r.event != MenuList::Event::Chosen) return;
  if (r.id == defaults) {
    person_.settings.keys = KeyBindings{};
    changeOption(-1, 0);
    buildKeys();
    return;
  }
  capturing_ = r.id;
  message_.clear();
  takePressedKeyName();  // the Enter that chose the row is not the new key
}

void MenuRun::drawKeys() {
  drawMenuScreen("Keys", 80.0f, 50.0f, 480.0f, 330.0f);
  keys_.draw(capturing_ < 0);
  if (capturing_ >= 0) {
    drawMenuBar(100.0f, 300.0f, 440.0f, 48.0f, true);
    drawMenuText(std::string("Press the key to ") + kKeyBindingLines[size_t(capturing_)].does, 306.0f, 255, 230, 120);
    drawMenuText("Escape keeps the key it has", 326.0f);
  }
  if (!message_.empty()) drawMenuText(shortLine(message_), 400.0f, 255, 170, 120);
  drawMenuText("F1, F11, Escape, Enter, the arrows, A, D, W, F,", 420.0f, 150, 160, 185);
  drawMenuText("- + and Pause keep their own meaning", 436.0f, 150, 160, 185);
  drawMenuHint(capturing_ >= 0 ? "press a key   Esc keep" : "\xe2\x86\x91\xe2\x86\x93 choose  Enter change  Esc back");
}

void MenuRun::stepHelp(const MenuInput& in) {
  // drawHelpPage treats each page after the second as the last one, so another page needs a branch
  // there as well.
  constexpr int kPages = 3;
  if (in.escape || in.back || in.enter) {
    screen_ = Screen::Main;
    return;
  }
  if (in.right || in.click) helpPage_ = (helpPage_ + 1) % kPages;
  // Adding kPages - 1 steps back without going negative: from page 0, Left gives 2 % 3 = 2.
  if (in.left) helpPage_ = (helpPage_ + kPages - 1) % kPages;
}

// Draws the result at the top, one message line, the menu's panel on the left and the table on the
// right. The rows' place and height must agree with the pointer test in stepMain.
void MenuRun::drawGameOverTable() {
  const GameState& g = game();
  setColor(255, 220, 80);
  drawMenuText("Game Over", 14.0f, 255, 220, 80);
  std::string result = "Score " + std::to_string(g.score) + "   Level " + std::to_string(g.level);
  if (!person_.dailyDate.empty()) result += "   Daily " + person_.dailyDate;
  if (!person_.boardDate.empty()) result += "   Board " + person_.boardDate;
  // A race takes three lines, at 34, 50 and 66, so the message line then moves down to 80.
  float messageY = 64.0f;
  if (person_.race) {
    // You and the ghost side by side, then where the lead changed hands.
    const RaceSummary race = person_.race->summary(g);
    auto side = [](const char* who, int score, int level, int32_t ms) {
      return padRight(who, 7) + padRight("Score " + std::to_string(score), 15) + padRight("Level " + std::to_string(level), 10) +
             "Time " + formatRaceTime(ms);
    };
    drawMenuText(side("You", race.youScore, race.youLevel, race.youMs), 34.0f);
    drawMenuText(side("Ghost", race.ghostScore, race.ghostLevel, race.ghostMs), 50.0f, 90, 220, 255);
    // The difference of two comparisons gives 1, 0 or -1: 1200 points against 900 is 1 - 0 = 1, a
    // win.
    const int outcome = (race.youScore > race.ghostScore) - (race.youScore < race.ghostScore);
    const char* verdict = outcome > 0 ? "  -  you beat the ghost" : outcome < 0 ? "  -  the ghost won" : "  -  a tie";
    drawMenuText(raceTurnText(race) + verdict, 66.0f, outcome < 0 ? 255 : 120, outcome < 0 ? 150 : 255,
                 outcome < 0 ? 90 : 140);
    messageY = 80.0f;
  } else {
    drawMenuText(result, 40.0f);
  }
  // There is room for one line, so the first that applies wins: the message of the last action,
  // the board's word on a board game, then the hint about the kept game.
  if (!message_.empty()) {
    drawMenuText(shortLine(message_), messageY, 255, 170, 120);
  } else if (menu_.board && !person_.boardDate.empty()) {
    // What the board said of the game: its rank, that it is on its way, or why not.
    const BoardSession::Status status = menu_.board->lastGame();
    const std::string text = menu_.board->asking() ? "waiting for your answer" : status.text;
    if (status.tone == BoardSession::Status::Tone::Good)
      drawMenuText(shortLine("World board: " + text), messageY, 120, 255, 140);
    else if (status.tone == BoardSession::Status::Tone::Bad)
      drawMenuText(shortLine("World board: " + text), messageY, 255, 170, 120);
    else if (!text.empty())
      drawMenuText(shortLine("World board: " + text), messageY, 170, 178, 200);
  } else if (!person_.keptJournal.empty() && !person_.race)
    drawMenuText("Your game is kept with the table: pick its row to watch it", messageY, 170, 178, 200);
  drawMenuPanel(12.0f, 92.0f, 200.0f, 352.0f);
  drawMenuPanel(220.0f, 92.0f, 410.0f, 352.0f);
  // The assist is tested before the date, so a slowed game is titled as assisted even when a daily
  // date is set.
  const std::string title = person_.assist != 100   ? "Assisted games"
                            : person_.dailyDate.empty() ? "High scores"
                                                        : "Daily " + person_.dailyDate;
  setColor(255, 220, 80);
  // Centred on x 425, the middle of the panel, at 4 pixels for each half character: "High scores"
  // has 11, so it starts at 425 - 44 = 381.
  drawText(title, 425.0f - 4.0f * float(title.size()), 100.0f);
  setColor(150, 160, 185);
  drawText(kTableHeader, 228.0f, 116.0f);
  const auto& rows = person_.table.entries();
  for (size_t i = 0; i < rows.size(); ++i) {
    const float y = 132.0f + 24.0f * float(i);
    if (int(i) == pickedRow_) drawMenuBar(224.0f, y - 3.0f, 402.0f, 22.0f, tableFocus_);
    if (int(i) == person_.markedPlace)
      setColor(255, 220, 80);
    else
      setColor(220, 224, 235);
    drawText(tableRow(i, rows[i]), 228.0f, y);
  }
  setColor(150, 160, 185);
  if (rows.empty()) drawText("No games in the table yet", 268.0f, 140.0f);
  drawText(raceableTable(person_.scoresPath) ? "* watch: click, or \xe2\x86\x92 Enter   R race"
                                             : "* watch: click the row, or \xe2\x86\x92 and Enter",
           232.0f, 420.0f);
  setColor(255, 255, 255);
  main_.draw(!tableFocus_);
}

void MenuRun::drawMain() {
  if (gameOver()) {
    drawMenuScreen("", 0.0f, 0.0f, 0.0f, 0.0f);
    drawGameOverTable();
    drawMenuHint(tableFocus_ ? "\xe2\x86\x91\xe2\x86\x93 pick  Enter watch  \xe2\x86\x90 or Esc the menu"
                             : "\xe2\x86\x91\xe2\x86\x93 choose  Enter select  \xe2\x86\x92 the table  Esc leave");
  } else {
    drawMenuScreen("Paused", 170.0f, 56.0f, 300.0f, 300.0f);
    main_.draw();
    drawMenuText("Seed " + std::to_string(game().seed) +
                     (person_.dailyDate.empty() ? "" : "   Daily " + person_.dailyDate) +
                     (person_.assist == 100 ? "" : "   Assist " + std::to_string(person_.assist) + " %"),
                 372.0f, 170, 178, 200);
    // Why a choice could not be taken (the board's game before the board answered).
    if (!message_.empty()) drawMenuText(shortLine(message_), 400.0f, 255, 170, 120);
    drawMenuHint("\xe2\x86\x91\xe2\x86\x93 choose  Enter select  Esc resume  Q leave");
  }
}

void MenuRun::drawSeed() {
  drawMenuScreen("Play a seed", 96.0f, 120.0f, 448.0f, 236.0f);
  drawMenuText("Type the seed of the game to play:", 172.0f);
  drawMenuBar(200.0f, 204.0f, 240.0f, 24.0f, true);
  drawMenuText(seedText_ + "_", 208.0f, 255, 230, 120);
  drawMenuText("The same seed starts the same game.", 244.0f, 170, 178, 200);
  drawMenuText("Type it, or click the buttons:", 264.0f, 170, 178, 200);
  for (size_t k = 0; k < std::size(kSeedKeys); ++k) {
    const float x = kSeedKeysX + kSeedKeyWidth * float(k);
    // Each bar is 4 pixels narrower than the area stepSeed tests, so the buttons look apart while
    // a click between two of them still counts.
    drawMenuBar(x + 2.0f, kSeedKeysY, kSeedKeyWidth - 4.0f, kSeedKeyHeight, false);
    setColor(220, 224, 235);
    drawText(kSeedKeys[k], x + kSeedKeyWidth / 2.0f - 4.0f, kSeedKeysY + 4.0f);
  }
  drawMenuBar(kSeedPlayX, kSeedPlayY, kSeedPlayWidth, kSeedKeyHeight, true);
  setColor(255, 230, 120);
  drawText("Play", kSeedPlayX + kSeedPlayWidth / 2.0f - 16.0f, kSeedPlayY + 4.0f);
  setColor(255, 255, 255);
  if (!message_.empty()) drawMenuText(shortLine(message_), 360.0f, 255, 170, 120);
  drawMenuHint("Enter play   Esc back   pad: \xe2\x86\x91\xe2\x86\x93 digit  \xe2\x86\x92 add  \xe2\x86\x90 remove");
}

// attract calls this too, without stepScores, so it draws from what openScores has set.
void MenuRun::drawScores() {
  drawMenuScreen("High scores", 40.0f, 40.0f, 560.0f, 400.0f);
  const auto tabs = tables();
  for (int t = 0; t < int(tabs.size()); ++t) {
    const std::string& label = tabs[size_t(t)].first;
    // Each tab's label centred in its share of the panel's width.
    const float x = 40.0f + 560.0f * (float(t) + 0.5f) / float(tabs.size());
    if (t == tab_) drawMenuBar(x - 4.0f * float(label.size()) - 8.0f, 74.0f, 8.0f * float(label.size()) + 16.0f, 20.0f, true);
    setColor(t == tab_ ? 255 : 170, t == tab_ ? 230 : 178, t == tab_ ? 120 : 200);
    drawText(label, x - 4.0f * float(label.size()), 76.0f);
  }
  setColor(150, 160, 185);
  drawText(padRight(kTableHeader, 43) + "Date", 72.0f, 104.0f);
  const auto& rows = shownTable_.entries();
  for (size_t i = 0; i < rows.size(); ++i) {
    const float y = 126.0f + 24.0f * float(i);
    if (int(i) == scoresRow_) drawMenuBar(48.0f, y - 3.0f, 544.0f, 22.0f, true);
    setColor(220, 224, 235);
    drawText(tableRow(i, rows[i]) + "  " + rows[i].date, 72.0f, y);
  }
  setColor(150, 160, 185);
  // No path means there is no table at all; a path without rows means no game has entered it.
  if (rows.empty()) drawMenuText(shownPath_.empty() ? "No table: no home folder" : "No games in this table yet", 160.0f, 150, 160, 185);
  if (!message_.empty()) drawMenuText(shortLine(message_), 400.0f, 255, 170, 120);
  else drawMenuText("* the game can be watched", 400.0f, 150, 160, 185);
  drawMenuHint(raceableTable(shownPath_) ? "\xe2\x86\x90\xe2\x86\x92 table  \xe2\x86\x91\xe2\x86\x93 row  Enter watch  R race  Esc back"
                                         : "\xe2\x86\x90\xe2\x86\x92 table  \xe2\x86\x91\xe2\x86\x93 row  Enter or click watch  Esc back");
}

void MenuRun::drawOptions() {
  drawMenuScreen("Options", 100.0f, 30.0f, 440.0f, 404.0f);
  options_.draw();
  if (!message_.empty()) drawMenuText(shortLine(message_), 436.0f, 255, 170, 120);
  drawMenuHint("\xe2\x86\x91\xe2\x86\x93 choose  \xe2\x86\x90\xe2\x86\x92 or Enter change  Esc back");
}

void MenuRun::drawHelpPage() {
  if (helpPage_ == 0) {
    drawHelp(person_.settings.keys, true, true);
  } else if (helpPage_ == 1) {
    drawCapsuleHelp(true);
  } else {
    drawMenuScreen("The menu and the screens", 40.0f, 30.0f, 560.0f, 410.0f);
    static const char* const lines[] = {
        "Escape in play        pause and open this menu",
        "Escape in the menu    back to the game",
        "Escape, then Q        leave at once (a high score",
        "                      asks for your name first)",
        "",
        "Menus: arrow keys and Enter; the mouse (a click",
        "chooses, the right button goes back); or a pad's",
        "d-pad or stick, A to choose and B to go back.",
        "",
        "Name entry: Enter keeps the name and shows the",
        "table; Escape keeps it too, and leaves.",
        "",
        "Watching a game: Space pauses, \xe2\x86\x90 \xe2\x86\x92 (or S F)",
        "slower and faster, Escape returns.",
        "Left alone a minute, the menu plays the demo.",
    };
    float y = 76.0f;
    for (const char* line : lines) {
      setColor(220, 224, 235);
      drawText(line, 80.0f, y);
      y += 20.0f;
    }
    setColor(255, 255, 255);
  }
  drawMenuHint("\xe2\x86\x90\xe2\x86\x92 or click turn the page  Esc back");
}

// Draws the screen in view and shows it. Colour and alpha are set back before the flip, so what
// one screen leaves behind does not tint the next drawing.
void MenuRun::draw() {
  switch (screen_) {
    case Screen::Main: drawMain(); break;
    case Screen::Seed: drawSeed(); break;
    case Screen::Scores: drawScores(); break;
    case Screen::Options: drawOptions(); break;
    case Screen::Keys: drawKeys(); break;
    case Screen::Help: drawHelpPage(); break;
    case Screen::Board: drawBoard(); break;
    case Screen::Ask: drawAsk(); break;
    case Screen::Address: drawAddress(); break;
  }
  setColor(255, 255, 255);
  setAlpha(1.0f);
  flip(0);
}

// Alternates the demo with the tables. A true from watchDemo ends the round at once; otherwise
// each table gets its time in an inner loop that pumps the input itself, since run is waiting for
// this call. It ends on the main screen with the message cleared.
void MenuRun::attract() {
  // The demo, then each table for a while, until the player does anything.
  bool back = false;
  while (!back && menu_.watchDemo && !leaveAsked()) {
    if (menu_.watchDemo()) break;
    for (int tab = 0; tab < int(tables().size()) && !back; ++tab) {
      openScores(tab);
      const int shownAt = milliseconds();
      while (milliseconds() - shownAt < kAttractTableMs) {
        input().pump();
        const MenuInput in = readMenuInput(lastX_, lastY_);
        // A request to leave only ends the round here; run asks leaveAsked again at its next pass
        // and then closes the menu.
        if (in.any() || keyHit(kKeyAny) != 0 || leaveAsked()) {
          back = true;
          break;
        }
        drawScores();
        flip(0);
        sleepMs(kNapMs);
      }
    }
  }
  // The key or click that ended the round must not also choose a row.
  drainMenuInput();
  message_.clear();
  screen_ = Screen::Main;
}

// The world board ---------------------------------------------------------------

constexpr float kBoardRowsY = 122.0f, kBoardRowHeight = 24.0f;

// Returns a copy of the table's top rows, with the player's own row added from the ones around it
// when the top lacks it; empty until a table has come. The added row's index is then the count of
// top rows, by which drawBoard sets it apart. Needs a board.
std::vector<BoardRow> MenuRun::boardRows() const {
  std::vector<BoardRow> rows;
  const BoardSession::TableView& view = menu_.board->table();
  if (!view.table) return rows;
  rows = view.table->rows;
  // The player's own row under the top ten, when it is lower.
  const std::string& me = menu_.board->playerName();
  if (!me.empty()) {
    const bool shown = std::any_of(rows.begin(), rows.end(), [&](const BoardRow& r) { return r.name == me; });
    for (const BoardRow& r : view.table->around)
      if (!shown && r.name == me) {
        rows.push_back(r);
        break;
      }
  }
  return rows;
}

// Serves both to open the screen and to refresh it. The day asked for is the one the board gave,
// else today's by the menu's own date.
void MenuRun::openBoard() {
  screen_ = Screen::Board;
  message_.clear();
  boardRow_ = 0;
  boardFetching_ = false;
  const std::string day = menu_.board->day() ? menu_.board->day()->date : (menu_.today ? menu_.today() : "");
  menu_.board->askTable(day);
}

// Starts the fetch and returns; stepBoard follows its state in later looks and plays the game once
// it is ready.
void MenuRun::watchBoardRow() {
  const std::vector<BoardRow> rows = boardRows();
  if (boardRow_ < 0 || boardRow_ >= int(rows.size())) return;
  boardWatched_ = rows[size_t(boardRow_)];
  menu_.board->fetchJournal(boardWatched_.id, boardWatched_.score);
  boardFetching_ = true;
  message_.clear();
}

void MenuRun::stepBoard(const MenuInput& in) {
  BoardSession& board = *menu_.board;
  if (boardFetching_) {
    // Escape gives up the game being fetched or checked.
    if (in.escape || in.back) {
      board.cancelFetch();
      boardFetching_ = false;
      return;
    }
    // Ready plays the game and Failed gives the reason; in other states the method just returns
    // and looks again next time.
    const BoardSession::Fetch state = board.fetchState();
    if (state == BoardSession::Fetch::Ready) {
      const std::string label = "WORLD  " + forDisplay(boardWatched_.name) + "  " + std::to_string(boardWatched_.score);
      const std::string problem = menu_.watchJournal ? menu_.watchJournal(board.fetched(), label) : "";
      drainMenuInput();
      // Comes after the viewing, since watchJournal is given what fetched() returns.
      board.cancelFetch();
      boardFetching_ = false;
      if (!problem.empty()) message_ = boardWatched_.name + "'s game cannot be watched: " + problem;
    } else if (state == BoardSession::Fetch::Failed) {
      message_ = boardWatched_.name + "'s game cannot be watched: " + board.fetchProblem();
      board.cancelFetch();
      boardFetching_ = false;
    }
    return;
  }
  if (in.escape || in.back) {
    screen_ = Screen::Main;
    message_.clear();
    return;
  }
  // The key that races a row in the other tables asks for the board's table again here.
  if (in.race) {
    openBoard();
    return;
  }
  const std::vector<BoardRow> rows = boardRows();
  if (rows.empty()) return;
  const int last = int(rows.size()) - 1;
  boardRow_ = std::clamp(boardRow_ + in.down - in.up, 0, last);
  // The test starts 3 pixels above the text, where the row's bar begins in drawBoard: y 150 gives
  // (150 - 122 + 3) / 24, about 1.3, so row 1. A place below the last row counts as none.
  int under = -1;
  if (in.pointerX >= 48 && in.pointerX < 592 && in.pointerY >= int(kBoardRowsY) - 3)
    under = int((float(in.pointerY) - kBoardRowsY + 3.0f) / kBoardRowHeight);
  if (under > last) under = -1;
  if (under >= 0 && in.pointerMoved) boardRow_ = under;
  if (in.click && under >= 0) {
    boardRow_ = under;
    watchBoardRow();
  } else if (in.enter || in.watch) {
    watchBoardRow();
  }
}

void MenuRun::drawBoard() {
  const BoardSession& board = *menu_.board;
  drawMenuScreen("World board", 40.0f, 40.0f, 560.0f, 400.0f);
  const BoardSession::TableView& view = board.table();
  std::string top = board.shownAddress();
  if (view.table) {
    top += "   " + view.table->date + "   " + std::to_string(view.table->count) +
           (view.table->count == 1 ? " game ranked" : " games ranked");
  }
  drawMenuText(shortLine(top), 72.0f, 170, 178, 200);
  setColor(150, 160, 185);
  drawText("Rank  " + padRight("Name", kBoardNameMax) + "    Score  Lvl", 80.0f, 100.0f);
  const std::vector<BoardRow> rows = boardRows();
  const std::string& me = board.playerName();
  for (size_t i = 0; i < rows.size(); ++i) {
    const BoardRow& r = rows[i];
    // The player's own row apart from the top ones, a little lower.
    const float y = kBoardRowsY + kBoardRowHeight * float(i) + (view.table && i >= view.table->rows.size() ? 4.0f : 0.0f);
    if (int(i) == boardRow_) drawMenuBar(48.0f, y - 3.0f, 544.0f, 22.0f, !boardFetching_);
    if (!me.empty() && r.name == me)
      setColor(255, 220, 80);
    else
      setColor(220, 224, 235);
    drawText(padLeft("#" + std::to_string(r.rank), 4) + "  " + padRight(forDisplay(r.name), kBoardNameMax) +
                 padLeft(std::to_string(r.score), 9) + "  " + padLeft(std::to_string(r.level), 3) +
                 (r.unclocked ? "  unclocked" : ""),
             80.0f, y);
  }
  // An empty list has several causes, and a request under way is named before an earlier problem,
  // that before a table without rows. If none holds, the line stays blank.
  if (rows.empty()) {
    const std::string empty = view.pending            ? "Asking the board..."
                              : !view.problem.empty() ? "The board did not answer: " + view.problem
                              : view.table            ? "No games ranked on this day yet"
                                                      : "";
    drawMenuText(shortLine(empty), 160.0f, 150, 160, 185);
  }
  if (boardFetching_) {
    drawMenuText(shortLine((board.fetchChecking() ? "Checking that the game of " : "Fetching the game of ") +
                           forDisplay(boardWatched_.name) + (board.fetchChecking() ? " replays..." : "...")),
                 404.0f, 255, 230, 120);
  } else if (!message_.empty()) {
    drawMenuText(shortLine(message_), 404.0f, 255, 170, 120);
  } else {
    drawMenuText("Every game here was replayed by the board to its score", 404.0f, 150, 160, 185);
  }
  drawMenuHint(boardFetching_ ? "Esc stop"
                              : "\xe2\x86\x91\xe2\x86\x93 row  Enter or click watch  R refresh  Esc back");
}

// Edits the address and on Enter gives it to setBoard before anything is stored: if a problem
// comes back, the settings and the screen stay as they are. On success it is saved and both menus
// are rebuilt, since a board adds rows to each.
void MenuRun::stepAddress(const MenuInput& in) {
  if (in.escape || in.back) {
    setTyping(false);
    screen_ = Screen::Options;
    message_.clear();
    return;
  }
  for (int n = keyHit(kKeyBackspace); n > 0 && !addressText_.empty(); --n) addressText_.pop_back();
  // Takes the characters from 0x21 to 0x7e, so no spaces or control characters, and drops what
  // goes beyond kBoardUrlMax.
  if (in.typed > 0x20 && in.typed < 0x7f && addressText_.size() < kBoardUrlMax) addressText_ += char(in.typed);
  if (!in.enter) return;
  // A bare host is taken as http://HOST; nothing at all turns the board off.
  std::string url = addressText_;
  // The prefix goes on before the check, so storableBoardUrl judges the address in the form that
  // is stored. Empty text skips both.
  if (!url.empty() && url.find("://") == std::string::npos) url = "http://" + url;
  if (!url.empty() && !storableBoardUrl(url)) {
    message_ = "A board's address is http://HOST[:PORT] or https://...";
    return;
  }
  const std::string problem = menu_.setBoard(url);
  if (!problem.empty()) {
    message_ = problem;
    return;
  }
  setTyping(false);
  person_.settings.boardUrl = url;
  std::string warning;
  if (!person_.settingsPath.empty() && !saveSettings(person_.settingsPath, person_.settings, warning)) message_ = warning;
  screen_ = Screen::Options;
  buildOptions();
  buildMain();
}

void MenuRun::drawAddress() {
  drawMenuScreen("World board", 60.0f, 120.0f, 520.0f, 236.0f);
  drawMenuText("Type the address of the world board to play on:", 172.0f);
  drawMenuBar(80.0f, 204.0f, 480.0f, 24.0f, true);
  // The end of a long address, as it is typed.
  const std::string shown = addressText_.size() > 56 ? "..." + addressText_.substr(addressText_.size() - 53) : addressText_;
  // A text of 60 characters shows three dots and its last 53. With the cursor that is 57
  // characters at most, 456 pixels in a bar of 480.
  drawMenuText(shown + "_", 208.0f, 255, 230, 120);
  drawMenuText("For example http://board.example.org:8080", 244.0f, 170, 178, 200);
  drawMenuText("Nothing is sent until you say yes. Empty: no board.", 264.0f, 170, 178, 200);
  if (!message_.empty()) drawMenuText(shortLine(message_), 316.0f, 255, 170, 120);
  drawMenuHint("Enter keep   Esc back");
}

// The letters y and n on the rows let a single key answer.
void MenuRun::openAsk() {
  screen_ = Screen::Ask;
  ask_ = MenuList(180.0f, 318.0f, 280.0f, 28.0f);
  ask_.items.push_back({kAnswerYes, "Yes, send my games", "", 'y'});
  ask_.items.push_back({kAnswerNo, "No, keep them here", "", 'n'});
  ask_.arrows = false;
}

// Only a chosen row stores an answer. After Back, run opens the question at a later game-over menu
// for as long as the board is still asking.
void MenuRun::stepAsk(const MenuInput& in) {
  const MenuList::Result r = ask_.step(in);
  if (r.event == MenuList::Event::Back) {
    // Not answered: the game waits, and the question comes again.
    screen_ = Screen::Main;
    return;
  }
  if (r.event != MenuList::Event::Chosen) return;
  menu_.board->setAnswer(r.id == kAnswerYes);
  screen_ = Screen::Main;
}

void MenuRun::drawAsk() {
  drawMenuScreen("The world board", 60.0f, 90.0f, 520.0f, 300.0f);
  const BoardSession& board = *menu_.board;
  const std::string name = board.playerName().empty() ? "" : " (as " + forDisplay(board.playerName()) + ")";
  drawMenuText("Send your games to the world board at", 130.0f);
  drawMenuText(shortLine(board.shownAddress() + name + "?"), 150.0f, 255, 230, 120);
  drawMenuText("The board replays each game it gets and ranks it", 182.0f, 200, 206, 220);
  drawMenuText("by its score. It keeps your name, the game and its", 200.0f, 200, 206, 220);
  drawMenuText("score; anyone can see its table and watch its games.", 218.0f, 200, 206, 220);
  drawMenuText("Nothing is sent until you say yes. Asked once:", 250.0f, 170, 178, 200);
  drawMenuText("Options can change it.", 268.0f, 170, 178, 200);
  ask_.draw();
  drawMenuHint("Y yes  N no  \xe2\x86\x91\xe2\x86\x93 choose  Enter select  Esc not now");
}

// Picks the first screen, then repeats its cycle until a choice is made. The board's question is
// tested last, so it comes before the main menu and the tables alike.
int MenuRun::run(MenuStart start) {
  openedMs_ = idleSinceMs_ = milliseconds();
  buildMain();
  // A negative markedPlace would be no valid row, so the pick then starts at the first.
  pickedRow_ = std::max(0, person_.markedPlace);
  if (start == MenuStart::HighScores) {
    screen_ = Screen::Scores;
    openScores(0);
  }
  // A board game just ended and the player was never asked: the question first.
  if (gameOver() && menu_.board && menu_.board->asking()) openAsk();
  // Presses made before the menu opened must not choose anything in it.
  drainMenuInput();
  while (result_ == -2) {
    input().pump();
    // Tested before any screen gets the input, so a closed window or a stop signal ends the menu
    // from whichever screen is up.
    if (leaveAsked()) {
      result_ = kMenuChoiceLeave;
      break;
    }
    const MenuInput in = readMenuInput(lastX_, lastY_, typing_);
    // Counts keys the menu has no use for as well, so these also put off the demo.
    const bool anyKey = keyHit(kKeyAny) != 0;
    if (in.any() || anyKey) idleSinceMs_ = milliseconds();
    switch (screen_) {
      case Screen::Main: stepMain(in); break;
      case Screen::Seed: stepSeed(in); break;
      case Screen::Scores: stepScores(in); break;
      case Screen::Options: stepOptions(in); break;
      case Screen::Keys: stepKeys(in); break;
      case Screen::Help: stepHelp(in); break;
      case Screen::Board: stepBoard(in); break;
      case Screen::Ask: stepAsk(in); break;
      case Screen::Address: stepAddress(in); break;
    }
    // Called at each pass on every screen, so the board's work goes on while the player reads or
    // types.
    if (menu_.boardTick) menu_.boardTick();
    // A menu that is done is neither drawn again nor left to start the demo.
    if (result_ != -2) break;
    // Only the main screen starts the demo by itself, so a seed or an address half typed is not
    // interrupted.
    if (menu_.idleAttract && screen_ == Screen::Main && milliseconds() - idleSinceMs_ >= kAttractAfterMs) {
      attract();
      // Without this the old time would still be a minute past, and the demo would start again at
      // the next pass.
      idleSinceMs_ = milliseconds();
      continue;
    }
    draw();
    sleepMs(kNapMs);
  }
  // Needed when the window is closed or a stop signal comes while a seed or an address is being
  // typed.
  setTyping(false);
  drainMenuInput();
  return result_;
}

}  // namespace

// Brackets the menu's time with holdGameClock and returns a kMenuChoice value. The inner block
// matters: MenuAside's destructor puts the game's services back before holdGameClock(false) is
// called.
int runPlayerMenu(PlayerExtras::MenuPlace place, PlayerExtras& person, const MenuServices& menu, MenuStart start) {
  int choice = kMenuChoiceLeave;
  if (menu.holdGameClock) menu.holdGameClock(true);
  {
    MenuAside aside(menu.source);
    menu.source.input->setPointerConfined(false);
    // A controller drives the menu: its d-pad and stick move, A chooses, B goes back.
    menu.source.input->setMenuMode(true);
    MenuRun run(place, person, menu);
    choice = run.run(start);
    // Back to play: the pointer goes back over the paddle, so the paddle
    // does not jump to wherever the menu left it.
    menu.source.input->setMenuMode(false);
    if (choice == kMenuChoiceCarryOn) menu.source.input->moveMouse(game().paddleX, 240);
  }
  if (menu.holdGameClock) menu.holdGameClock(false);
  return choice;
}

}  // namespace bf
