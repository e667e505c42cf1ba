// brickfall: parses the command line, picks the services (desktop or headless),
// finds the data folder and runs the game.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/board_session.h"
#include "app/demo_run.h"
#include "app/game_kind_input.h"
#include "app/ghost_track.h"
#include "app/journal_session.h"
#include "app/menu_session.h"
#include "app/options.h"
#include "app/state_dump.h"
#include "app/test_scene.h"
#include "app/verify.h"
#include "app/watch_session.h"
#include "game/run.h"
#include "platform/assist_clock.h"
#include "platform/audio/sample_file.h"
#include "platform/audio_backend.h"
#include "platform/desktop.h"
#include "platform/headless/headless.h"
#include "platform/held_clock.h"
#include "platform/image.h"
#include "platform/outside_text.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "platform/timings.h"
#include "platform/watch.h"
#include "player/board_account.h"
#include "player/high_scores.h"
#include "player/kept_games.h"
#include "player/name_text.h"
#include "player/player_extras.h"
#include "player/settings.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace {

// Virtual milliseconds added per shown frame in headless runs: with the frame
// end's own 4 ms this makes frames of about 1/60 s.
constexpr int kHeadlessMsPerFrame = 13;

bool hasPictures(const fs::path& dir) {
  std::error_code ec;
  return fs::is_directory(dir / "gfx", ec);
}

// The game reads its files relative to the working directory. An explicit
// --data wins; otherwise, when the working directory has no gfx/, use the data
// folder installed beside the binary.
bool enterDataDir(const std::string& requested, bool needPictures, std::string& error) {
  std::error_code ec;
  if (!requested.empty()) {
    fs::current_path(requested, ec);
    if (ec) {
      error = "brickfall: cannot use data folder " + requested + ": " + ec.message();
      return false;
    }
    if (!hasPictures(".")) {
      error = "brickfall: no pictures in data folder " + fs::current_path(ec).string() +
              " (it has no gfx/ folder)";
      return false;
    }
    return true;
  }
  const fs::path here = fs::current_path(ec);
  if (hasPictures(here)) return true;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return true;  // the start-up names the first missing picture
  // The build's data folder, then an install under a prefix, then Debian's
  // games layout (/usr/games/brickfall with /usr/share/games/brickfall).
  const fs::path beside[] = {exe.parent_path() / "data",
                             (exe.parent_path() / "../share/brickfall").lexically_normal(),
                             (exe.parent_path() / "../share/games/brickfall").lexically_normal()};
  for (const fs::path& candidate : beside) {
    if (hasPictures(candidate)) {
      fs::current_path(candidate, ec);
      return !ec;
    }
  }
  if (!needPictures) return true;
  error = "brickfall: no pictures: no gfx/ folder in " + here.string() + ", " + beside[0].string() +
          ", " + beside[1].string() + " or " + beside[2].string() + " (try --data DIR)";
  return false;
}

// Paths given on the command line are meant relative to where brickfall was started.
std::string absolute(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  const fs::path p = fs::absolute(path, ec);
  return ec ? path : p.string();
}

bool installChosenServices(const bf::CommandLine& cli, std::string& error) {
  if (cli.headless) {
    std::shared_ptr<bf::Display> pictures;
    if (!cli.screenshot.empty()) {
      pictures = bf::makeOffscreenDisplay(error);
      if (!pictures) return false;
    }
    // Nothing in the binary reads the recorded draw calls: keep none, so a
    // long headless run stays flat.
    bf::installHeadlessServices(kHeadlessMsPerFrame, pictures).display->setLimit(0);
    return true;
  }
  bf::Services services;
  if (!bf::makeDesktopServices(cli.windowed, services, error)) return false;
  bf::timingPhase("audio device");
  services.audio = bf::makeMixerAudio();
  bf::installServices(services);
  return true;
}

// A playing frame keeps the system pointer in the window; pause and the
// game-over screen let it go.
void confinePointerWhilePlaying() {
  const bf::GameState& g = bf::game();
  bf::services().input->setPointerConfined(g.paused == 0 && g.lives != 0);
}

// The name a new high score is offered under: the login name, else "Player".
std::string loginName() {
  for (const char* name : {std::getenv("USER"), std::getenv("LOGNAME")}) {
    if (name && !bf::cleanScoreName(name).empty()) return bf::cleanScoreName(name);
  }
  return "Player";
}

// The table --scores and --watch read: the main one, the assisted games', or a day's daily table.
std::string chosenTablePath(const bf::CommandLine& cli) {
  if (cli.assisted) return bf::assistedScoresPath();
  if (!cli.daily) return bf::defaultScoresPath();
  return bf::dailyScoresPath(cli.dailyDate.empty() ? bf::utcDate() : cli.dailyDate);
}

// --scores: the table as a person reads it; "*" marks a game that can be
// watched (--watch N), "1st" a player's first daily game of the day.
int printScores(const bf::CommandLine& cli) {
  const std::string path = chosenTablePath(cli);
  const bf::ScoreFileResult read = bf::readScores(path);
  if (!read.warning.empty()) std::fprintf(stderr, "%s\n", read.warning.c_str());
  const auto& entries = read.table.entries();
  const std::string title = cli.assisted ? "Assisted games: "
                            : cli.daily ? "Daily " + (cli.dailyDate.empty() ? bf::utcDate() : cli.dailyDate) + ": "
                                        : "";
  if (entries.empty()) {
    std::printf("%sNo games in the table yet (%s).\n", title.c_str(),
                path.empty() ? "no home folder" : bf::shownText(path, bf::kPathShownMax).c_str());
    return 0;
  }
  if (!title.empty()) std::printf("%s\n", title.substr(0, title.size() - 2).c_str());
  std::printf("     %s %10s %6s  %-10s  %-20s  %s\n", bf::padRight("Name", bf::kScoreNameLength).c_str(),
              "Score", "Level", "Date", "Seed", "Game");
  // The command that watches a row's game names the same table.
  const std::string watchDaily = cli.assisted ? "--assisted "
                                 : !cli.daily ? ""
                                 : cli.dailyDate.empty() ? "--daily "
                                                         : "--daily " + cli.dailyDate + " ";
  for (size_t i = 0; i < entries.size(); ++i) {
    const bf::ScoreEntry& e = entries[i];
    const std::string game = e.watchable ? "* " + watchDaily + "--watch " + std::to_string(i + 1)
                             : e.game.empty() ? "-" : "(lost)";
    std::printf("%2zu.  %s %10d %6d  %-10s  %-20lld  %s%s\n", i + 1,
                bf::padRight(e.name, bf::kScoreNameLength).c_str(), e.score, e.level, e.date.c_str(),
                static_cast<long long>(e.seed), game.c_str(), e.firstOfDay ? "  1st" : "");
  }
  return 0;
}

// Messages may carry file names and journal text from outside: shown safely.
int fail(std::string error) {
  if (error.rfind("brickfall: ", 0) != 0) error = "brickfall: " + error;
  std::fprintf(stderr, "%s\n", bf::shownText(error, bf::kMessageShownMax).c_str());
  return 1;
}

// Why a watch failed, as the screen says it: without the journal's path and line.
std::string watchProblem(std::string error, const std::string& journal) {
  if (error.rfind(journal, 0) == 0) error = error.substr(journal.size());
  while (!error.empty() && (error[0] == ':' || error[0] == ' ' || (error[0] >= '0' && error[0] <= '9')))
    error.erase(0, 1);
  return error.empty() ? "its journal cannot be replayed" : error;
}

// Watches a kept game of a table; reports a game that cannot be watched, on
// stderr and in `problem` (without the journal's path).
bf::WatchEnd watchEntry(const bf::ScoreEntry& entry, const std::string& tablePath,
                        const bf::WatchSource& source, const bf::PlayerExtras& person,
                        std::string* problem = nullptr) {
  bf::WatchRequest request;
  request.journalPath = bf::keptGamePath(tablePath, entry.game);
  request.label = bf::watchLabel(entry);
  request.startFrame = entry.gameStart;
  // A daily table's games are that day's games.
  request.dailyDate = bf::tableDay(tablePath);
  std::string error;
  const bf::WatchEnd end = bf::watchGame(request, source, person, error);
  if (end == bf::WatchEnd::Failed) {
    fail("cannot watch the game of " + entry.name + ": " + error);
    if (problem) *problem = watchProblem(error, request.journalPath);
  }
  return end;
}

// --watch N: one row's game in the window (or headless), then leave.
int watchFromCommandLine(const bf::CommandLine& cli) {
  const std::string path = chosenTablePath(cli);
  const bf::ScoreFileResult read = bf::readScores(path);
  if (!read.warning.empty()) std::fprintf(stderr, "%s\n", read.warning.c_str());
  const auto& entries = read.table.entries();
  if (size_t(cli.watch) > entries.size())
    return fail("the table " + (path.empty() ? std::string("(no home folder)") : path) + " has no row " +
                std::to_string(cli.watch));
  const bf::ScoreEntry& entry = entries[size_t(cli.watch - 1)];
  if (!entry.watchable)
    return fail("row " + std::to_string(cli.watch) + " of " + path + " has no game that can be watched");
  std::string error;
  bf::CommandLine window = cli;
  bf::PlayerExtras person;
  std::string warning;
  person.settings = bf::loadSettings(cli.headless ? "" : bf::defaultSettingsPath(), warning);
  if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str());
  person.comfortAlso = cli.comfort;
  if (cli.windowed) person.settings.fullScreen = false;
  if (cli.fullScreen) person.settings.fullScreen = true;
  window.windowed = !person.settings.fullScreen;
  if (!enterDataDir(cli.dataDir, true, error)) return fail(error);
  bf::startPicturePrefetch();
  if (!cli.headless) bf::startSongPrefetch();
  if (!installChosenServices(window, error)) return fail(error);
  person.applyPlayerSettings();
  bf::WatchSource source{bf::services().input, bf::services().clock, !cli.headless, false};
  const bf::WatchEnd end = watchEntry(entry, path, source, person);
  bf::endProgram(end == bf::WatchEnd::Failed ? 1 : 0);
}

// A kept game to race.
struct RaceTarget {
  std::string journal;
  int from = 0;  // the journal's frames before its game
  std::string label;
  int64_t seed = 0;
};

// The best game of a daily table that can be raced (rows are best first).
std::optional<RaceTarget> bestRaceable(const std::string& tablePath) {
  const bf::ScoreFileResult read = bf::readScores(tablePath);
  for (const bf::ScoreEntry& e : read.table.entries()) {
    const std::string journal = bf::keptGamePath(tablePath, e.game);
    if (e.watchable && bf::fairJournal(journal)) return RaceTarget{journal, e.gameStart, e.name, e.seed};
  }
  return std::nullopt;
}

// What --race names: a row of a daily table, or a journal file.
bool raceFromCommandLine(const bf::CommandLine& cli, const std::string& day, RaceTarget& target,
                         std::string& error) {
  if (cli.raceRow > 0) {
    const std::string table = bf::dailyScoresPath(day);
    const bf::ScoreFileResult read = bf::readScores(table);
    const auto& rows = read.table.entries();
    if (size_t(cli.raceRow) > rows.size() || !rows[size_t(cli.raceRow - 1)].watchable) {
      error = "the daily table of " + day + " has no kept game in row " + std::to_string(cli.raceRow);
      return false;
    }
    const bf::ScoreEntry& e = rows[size_t(cli.raceRow - 1)];
    target = {bf::keptGamePath(table, e.game), e.gameStart, e.name, e.seed};
  } else {
    target.journal = absolute(cli.raceFile);
    bf::Journal journal;
    if (!bf::readJournalFile(target.journal, journal, error)) return false;
    if (!journal.seed) {
      error = "cannot race " + target.journal + ": its game took the clock for its seed";
      return false;
    }
    target.seed = *journal.seed;
    target.label = fs::path(target.journal).filename().string();
  }
  if (!bf::fairJournal(target.journal)) {
    error = "cannot race " + target.journal + ": it was played before daily levels were fair";
    return false;
  }
  return true;
}

// The program that computes a ghost's track: this very binary.
std::string ownBinary() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

// Starts a race against the kept game of `journal`: the ghost's track is
// computed beside the game, and the next game is that game's seed, fair.
// False with the reason on stderr (and in `problem`).
bool prepareRace(bf::PlayerExtras& extras, bf::GameKindInput* kind, bf::GameRecording* keeper,
                 const std::string& journal, int from, const std::string& label, int64_t seed,
                 std::string* problem = nullptr) {
  auto race = std::make_shared<bf::GhostRace>(journal, from, label);
  std::string error;
  std::error_code ec;
  const std::string program = ownBinary();
  if (program.empty() || !race->start(program, fs::current_path(ec).string(), error)) {
    if (error.empty()) error = "cannot find the game's own binary";
    fail("cannot race " + label + ": " + error);
    if (problem) *problem = error;
    return false;
  }
  extras.race = race;
  if (kind) {
    kind->seed = seed;
    kind->fair = true;
  }
  // The raced game's journal names the ghost's.
  if (keeper) keeper->setTags({bf::journalFileDigest(journal), ""});
  return true;
}

// A kept journal's text, as the file would hold it.
std::string journalText(const bf::FileContent& content) {
  if (!content) return "";
  char* buffer = nullptr;
  size_t size = 0;
  std::FILE* memory = open_memstream(&buffer, &size);
  if (!memory) return "";
  const bool written = content(memory);
  std::fclose(memory);
  std::string text = written && buffer ? std::string(buffer, size) : std::string();
  std::free(buffer);
  return text;
}

// The board's lines for the terminal: what was sent, ranked or refused.
void printBoardLog(bf::BoardSession& board) {
  for (const std::string& line : board.takeLog()) {
    // A file's own warnings name the program already.
    const bool named = line.rfind("brickfall: ", 0) == 0;
    std::fprintf(stderr, "%s%s\n", named ? "" : "brickfall: board: ", bf::shownText(line, bf::kMessageShownMax).c_str());
  }
}

// Waits on the board (at most `ms`, never past a stop signal) while `busy` says so.
template <typename Busy>
void waitOnBoard(bf::BoardSession& board, int ms, Busy busy) {
  for (int waited = 0; waited < ms && busy() && !bf::stopSignalled(); waited += 10) {
    board.tick();
    usleep(10000);
  }
}

// --board URL --scores: the board's table of today, its top ten and the player's row.
int printBoardScores(const bf::CommandLine& cli) {
  std::string why;
  auto board = bf::BoardSession::open(cli.board, bf::defaultBoardAccountsPath(), bf::unsentGamesFolder(cli.board), why);
  if (!board) return fail(why);
  const std::string day = cli.dailyDate.empty() ? bf::utcDate() : cli.dailyDate;
  board->askTable(day);
  waitOnBoard(*board, 15000, [&] { return board->table().pending; });
  const bf::BoardSession::TableView& view = board->table();
  if (!view.table)
    return fail("the board at " + board->shownAddress() + " did not answer: " +
                (view.problem.empty() ? std::string("no answer in time") : view.problem));
  const bf::BoardTable& table = *view.table;
  std::printf("World board %s, %s: %lld %s\n", board->shownAddress().c_str(), table.date.c_str(),
              static_cast<long long>(table.count), table.count == 1 ? "game ranked" : "games ranked");
  if (table.rows.empty()) {
    std::printf("No games ranked on this day yet.\n");
    return 0;
  }
  std::printf("%5s  %s %10s %6s\n", "Rank", bf::padRight("Name", bf::kBoardNameMax).c_str(), "Score", "Level");
  auto print = [](const bf::BoardRow& r, const char* mark) {
    std::printf("%5lld  %s %10lld %6lld%s%s\n", static_cast<long long>(r.rank),
                bf::padRight(r.name, bf::kBoardNameMax).c_str(), static_cast<long long>(r.score),
                static_cast<long long>(r.level), r.unclocked ? "  unclocked" : "", mark);
  };
  const std::string& me = board->playerName();
  bool meShown = false;
  for (const bf::BoardRow& r : table.rows) {
    print(r, !me.empty() && r.name == me ? "  <- you" : "");
    meShown = meShown || (!me.empty() && r.name == me);
  }
  for (const bf::BoardRow& r : table.around)
    if (!meShown && r.name == me) {
      std::printf("  ...\n");
      print(r, "  <- you");
      meShown = true;
    }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // From the first moment a stop signal ends the game through its own exit
  // path, like a closed window.
  bf::installStopSignals();
  bf::CommandLine cli;
  std::string error;
  if (!bf::parseCommandLine(argc, argv, cli, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  bf::enableTimings(cli.timings);
  bf::timingPhase("command line, data folder");
  if (cli.help) {
    std::fputs(bf::usageText(), stdout);
    return 0;
  }
  if (cli.version) {
    std::printf("brickfall %s\n", BRICKFALL_VERSION);
    return 0;
  }
  if (cli.scores && !cli.board.empty() && cli.board != "off") return printBoardScores(cli);
  if (cli.scores) return printScores(cli);
  if (!cli.verify.empty()) {
    // As fast as it goes: headless, nothing drawn, a virtual clock. The path
    // is taken relative to where brickfall started, before entering the data folder.
    const std::string journal = absolute(cli.verify);
    if (!enterDataDir(cli.dataDir, true, error)) return fail(error);
    bf::installHeadlessServices(kHeadlessMsPerFrame, nullptr).display->setLimit(0);
    bf::endProgram(bf::verifyJournal(journal, cli.verifyJson));
  }
  if (!cli.ghostTrack.empty()) {
    const std::string journal = absolute(cli.ghostTrack);
    if (!enterDataDir(cli.dataDir, true, error)) return fail(error);
    bf::installHeadlessServices(kHeadlessMsPerFrame, nullptr).display->setLimit(0);
    bf::endProgram(bf::writeGhostTrack(journal, cli.ghostFrom));
  }
  if (cli.watch > 0) return watchFromCommandLine(cli);

  // The player's settings, read before the window opens; the command line has
  // the last word. Headless runs neither read nor write them.
  // A replay shows another player's keys with the viewer's settings, and writes none of the viewer's files.
  const std::string settingsPath = cli.headless || !cli.replay.empty() ? "" : bf::defaultSettingsPath();
  std::string settingsWarning;
  bf::Settings settings = bf::loadSettings(cli.headless ? "" : bf::defaultSettingsPath(), settingsWarning);
  if (!settingsWarning.empty()) std::fprintf(stderr, "%s\n", settingsWarning.c_str());
  if (cli.windowed) settings.fullScreen = false;
  if (cli.fullScreen) settings.fullScreen = true;
  cli.windowed = !settings.fullScreen;
  // The world board: the command line's, kept in the settings for the menu
  // of the next runs, else the settings' (off forgets it).
  const bool boardAsked = !cli.board.empty() && cli.board != "off";
  if (!cli.board.empty()) {
    const std::string wanted = cli.board == "off" ? "" : cli.board;
    if (!settingsPath.empty() && settings.boardUrl != wanted) {
      bf::Settings kept = settings;
      kept.boardUrl = wanted;
      std::string warning;
      if (bf::saveSettings(settingsPath, kept, warning))
        settings.boardUrl = wanted;
      else
        std::fprintf(stderr, "%s\n", warning.c_str());
    }
    settings.boardUrl = wanted;
  }

  const std::string screenshot = absolute(cli.screenshot);
  bf::RunOptions options;
  options.seed = cli.seed;
  // The daily game: the day's seed for every game of the run.
  const std::string today = bf::utcDate();
  const std::string dailyDate = cli.daily ? (cli.dailyDate.empty() ? today : cli.dailyDate) : "";
  if (cli.daily) options.seed = bf::dailySeed(dailyDate);
  options.maxFrames = cli.frames;
  const std::string dumpPath = absolute(cli.dumpState);
  bf::dumpStateWhenRunEnds(options, dumpPath);
  bf::PlayerExtras extras;
  extras.settings = settings;
  extras.settingsPath = settingsPath;
  extras.comfortAlso = cli.comfort;
  // A replay's F11 is the recorded player's: the viewer's screen stays as it is.
  extras.screenSwitches = cli.replay.empty();

  // A damaged journal is reported before any window opens.
  bf::GameReplay replay;
  const bool replaying = !cli.replay.empty();
  if (replaying && !replay.load(cli.replay, error)) return fail(error);
  const std::string replayPath = absolute(cli.replay);
  const std::string recordPath = absolute(cli.record);
  // Only a person's own games enter the high-score table and show what to do
  // first: in a demo, the game the person takes over.
  const bool personPlays = !cli.autoplay && !replaying && !cli.headless;
  // The game's pace: the command line's assist, else the player's (a replay's is its journal's).
  int assist = cli.assist != 0 ? cli.assist : settings.assist;
  // Only today's daily game enters that day's table (another day's plays, unkept);
  // an assisted game only the assisted games' table.
  extras.scoresPath = personPlays ? bf::tableForGame(dailyDate, today, assist) : "";
  extras.dailyDate = dailyDate;
  if (cli.daily && personPlays) bf::pruneDailyTables(today);
  extras.showHints = personPlays;
  extras.defaultName = loginName();

  // A person's world board: its day asked at once, beside everything else.
  std::unique_ptr<bf::BoardSession> board;
  if (personPlays && !cli.testScene && !settings.boardUrl.empty()) {
    std::string why;
    board = bf::BoardSession::open(settings.boardUrl, bf::defaultBoardAccountsPath(),
                                   bf::unsentGamesFolder(settings.boardUrl), why);
    if (!board && boardAsked) return fail(why);
    if (!board) std::fprintf(stderr, "brickfall: the world board in the settings is not used: %s\n",
                             bf::shownText(why, bf::kMessageShownMax).c_str());
  }
  // --board: the first game is the board's game of the day, once the board
  // says which (a short wait at start, before the window; never in play).
  bool boardFirst = false;
  if (board && boardAsked) {
    std::fprintf(stderr, "brickfall: asking %s for today's game\n", board->shownAddress().c_str());
    if (board->waitForDay(8000)) {
      boardFirst = true;
      options.seed = board->day()->seed;
    } else if (board->useKeptDay(today)) {
      // Today's game as the board gave it earlier: played offline, sent later, ranked unclocked.
      boardFirst = true;
      options.seed = board->day()->seed;
      std::fprintf(stderr, "brickfall: the board at %s did not answer (%s): its game of today as it gave it "
                   "earlier, played without its clock (ranked unclocked once sent)\n",
                   board->shownAddress().c_str(), bf::shownText(board->dayProblem(), bf::kMessageShownMax).c_str());
    } else {
      std::fprintf(stderr, "brickfall: the board at %s did not answer (%s): a game of your own meanwhile; the "
                   "menu's World board game plays the board's once it answers\n",
                   board->shownAddress().c_str(), bf::shownText(board->dayProblem(), bf::kMessageShownMax).c_str());
    }
    printBoardLog(*board);
  }
  // Games that waited to be sent go now, when the player said yes.
  if (board) board->sendWaiting();
  // The game in play is the board's game (and was handed to it once ended).
  bool boardGame = false;
  bool boardHanded = false;

  // A race: the raced game's seed, fair; a daily game when it is today's.
  std::optional<RaceTarget> raceTarget;
  if (cli.raceRow > 0 || !cli.raceFile.empty()) {
    RaceTarget target;
    if (!raceFromCommandLine(cli, dailyDate.empty() ? today : dailyDate, target, error)) return fail(error);
    raceTarget = target;
    options.seed = target.seed;
    extras.dailyDate = target.seed == bf::dailySeed(today) ? today : "";
    extras.scoresPath = personPlays && !extras.dailyDate.empty() ? bf::tableForGame(extras.dailyDate, today, assist) : "";
  } else if (personPlays && cli.daily && dailyDate == today && settings.raceBest) {
    raceTarget = bestRaceable(bf::dailyScoresPath(today));
  }
  // The race of the game before, for playing it again.
  std::optional<RaceTarget> lastRace;

  if (!enterDataDir(cli.dataDir, !cli.testScene, error)) return fail(error);
  // While the window and the renderer start, a second core decodes the
  // pictures and parses the songs; the platform frees what the first level did
  // not take once its first frame is shown.
  if (!cli.testScene) {
    bf::startPicturePrefetch();
    if (!cli.headless) bf::startSongPrefetch();
  }
  if (!installChosenServices(cli, error)) return fail(error);
  // A game fetched from the board is replayed by this very binary, in a
  // process of its own, before it is watched.
  if (board) {
    std::error_code ec;
    board->setVerifier(ownBinary(), fs::current_path(ec).string());
  }
  // The program's own audio, under the handle numbering of each game.
  const std::shared_ptr<bf::Audio> programAudio = bf::services().audio;
  // The program's own clock; a person's game runs on one that stands still
  // while the player's menu shows.
  const std::shared_ptr<bf::Clock> programClock = bf::services().clock;
  std::shared_ptr<bf::HeldClock> gameClock;
  if (personPlays && !cli.headless && !cli.testScene) {
    gameClock = std::make_shared<bf::HeldClock>(programClock);
    bf::services().clock = gameClock;
  }

  if (cli.autoplay) {
    // The built-in player stands in for the mouse; keys still reach the game.
    auto player = std::make_shared<bf::AutoPlayer>(bf::services().input, cli.autoplaySeed);
    bf::services().input = player;
    options.frameStart = [player] { player->think(); };
  }

  // The viewer's keys and pace when a kept game is watched, and the menu's:
  // under any recorder.
  const bf::WatchSource watchSource{bf::services().input, programClock, !cli.headless, true};
  // What kind of game each new game is: the daily game's seed, or one typed in the menu.
  std::shared_ptr<bf::GameKindInput> kindInput;
  if (cli.daily || personPlays || raceTarget) {
    bf::Services& s = bf::services();
    kindInput = std::make_shared<bf::GameKindInput>(s.input);
    if (cli.daily || raceTarget || boardFirst) kindInput->seed = *options.seed;
    kindInput->fair = cli.daily || raceTarget || boardFirst;
    kindInput->escapeOnce = cli.highScores && personPlays;
    s.input = kindInput;
  }

  // An assisted game's clock runs slower, under the recorders: journals hold
  // the slowed readings. A replay shows its journal's assist.
  if (!replaying) {
    bf::installAssistClock();
    bf::setGameAssist(assist);
  }
  extras.assist = replaying ? replay.assist() : assist;

  // The recorder wraps the input installed last: a journal of an autoplay
  // game holds the player's answers and replays without it.
  // The --record file holds the whole run, every game in it.
  bf::GameRecording recording;
  const bool recordingGame = !recordPath.empty() && !cli.testScene;
  bf::GameRecording keeper;
  if (raceTarget && prepareRace(extras, kindInput.get(), &keeper, raceTarget->journal, raceTarget->from,
                                raceTarget->label, raceTarget->seed)) {
    lastRace = raceTarget;
    recording.setTags({bf::journalFileDigest(raceTarget->journal), ""});
  }
  const bf::JournalPlayerKind whoPlays =
      cli.autoplay || cli.demo ? bf::JournalPlayerKind::BuiltIn : bf::JournalPlayerKind::Person;
  if (recordingGame && !recording.start(recordPath, options.seed, whoPlays, error)) return fail(error);
  // A person's games are journaled as they are played, in memory, each game
  // in a journal of its own, so a game that makes the table is kept with its
  // own journal alone. In a demo the journal begins when the person takes over.
  const bool keepGames = personPlays && !cli.testScene;
  // A board game's journal carries the board's start token.
  if (boardFirst) {
    keeper.setTags({"", board->day()->token});
    extras.boardDate = board->day()->date;
    boardGame = true;
  }
  if (keepGames) keeper.startInMemory(options.seed, bf::JournalPlayerKind::Person, !cli.demo);
  // The next game is the board's game of the day: its seed, fair, its token
  // in the journal. False when the board has not given today's game.
  auto startBoardGame = [&]() -> bool {
    if (!board || !board->day() || !kindInput) return false;
    const bf::BoardDay& day = *board->day();
    kindInput->seed = day.seed;
    kindInput->fair = true;
    extras.dailyDate.clear();
    extras.boardDate = day.date;
    keeper.setTags({"", day.token});
    boardGame = true;
    boardHanded = false;
    return true;
  };
  // A board game that reached its game-over screen goes to the board (or
  // waits for the player's yes), once.
  auto finishBoardGame = [&] {
    if (!board || !boardGame || boardHanded || !keepGames || extras.stage == bf::PlayerExtras::Stage::NotShown)
      return;
    boardHanded = true;
    if (extras.assist != bf::kNoAssist) {
      board->note("Not sent: an assisted game is not ranked on the board");
      return;
    }
    const std::string journal = journalText(keeper.snapshot());
    if (journal.empty()) {
      board->note("Not sent: the game's journal could not be kept");
      return;
    }
    const std::string typed = bf::cleanScoreName(extras.name);
    board->gameEnded(journal, typed.empty() ? extras.defaultName : typed);
    // A fresh start token for the next board game.
    board->refreshDay();
    printBoardLog(*board);
  };
  if (keepGames) {
    extras.gameJournal = [&keeper] { return keeper.snapshot(); };
    extras.onNewGame = [&keeper, &extras, &cli, &dailyDate, &programAudio, assist] {
      if (cli.demo && !keeper.keeping() && !extras.scoresPath.empty()) {
        // The game taken over from the demo: its journal starts here, and its
        // pictures and sounds are numbered as in a program that starts with it.
        bf::numberHandlesAfresh(programAudio);
        keeper.begin(std::nullopt);
      }
      extras.firstOfDay = !dailyDate.empty() && !extras.scoresPath.empty() && assist == bf::kNoAssist &&
                          bf::claimFirstDailyGame(dailyDate);
      return keeper.frames();
    };
    extras.watchEntry = [&watchSource, &extras](const bf::ScoreEntry& entry, const std::string& table) {
      std::string problem;
      watchEntry(entry, table, watchSource, extras, &problem);
      return problem;
    };
  }
  // The player's menu (Escape in play, the game-over screen) in a person's
  // game in a window; its choices are journaled, the menu itself is not.
  bf::MenuServices menuServices;
  bool menuOnScores = cli.highScores;
  if (keepGames && !cli.headless) {
    menuServices.source = watchSource;
    menuServices.watchRow = extras.watchEntry;
    menuServices.watchDemo = [&watchSource, &extras] { return bf::watchDemoWithin(watchSource, extras); };
    menuServices.holdGameClock = [&gameClock](bool hold) {
      if (!gameClock) return;
      if (hold)
        gameClock->hold();
      else
        gameClock->release();
    };
    menuServices.mainTable = bf::defaultScoresPath();
    menuServices.today = [] { return bf::utcDate(); };
    menuServices.dailyTable = [] { return bf::dailyScoresPath(bf::utcDate()); };
    menuServices.assistedTable = bf::assistedScoresPath();
    {
      menuServices.board = board.get();
      menuServices.boardTick = [&board] {
        if (!board) return;
        board->tick();
        printBoardLog(*board);
      };
      // A board chosen in the options replaces the run's; a board game under
      // way is no longer one (its token is the other board's).
      menuServices.setBoard = [&](const std::string& url) -> std::string {
        std::unique_ptr<bf::BoardSession> next;
        if (!url.empty()) {
          std::string why;
          next = bf::BoardSession::open(url, bf::defaultBoardAccountsPath(), bf::unsentGamesFolder(url), why);
          if (!next) return why;
          std::error_code ec;
          next->setVerifier(ownBinary(), fs::current_path(ec).string());
          next->sendWaiting();
        }
        if (board && boardGame && !boardHanded) boardHanded = true;
        board = std::move(next);
        menuServices.board = board.get();
        return std::string();
      };
      menuServices.watchJournal = [&watchSource, &extras](const std::string& journal, const std::string& label) {
        bf::WatchRequest request;
        request.journalPath = journal;
        request.label = label;
        std::string error;
        const bf::WatchEnd end = bf::watchGame(request, watchSource, extras, error);
        if (end != bf::WatchEnd::Failed) return std::string();
        // The private file's path says nothing to the player.
        return watchProblem(error, journal);
      };
    }
    extras.openMenu = [&](bf::PlayerExtras::MenuPlace place) {
      if (place == bf::PlayerExtras::MenuPlace::GameOver) finishBoardGame();
      const bf::MenuStart start = menuOnScores ? bf::MenuStart::HighScores : bf::MenuStart::Main;
      menuOnScores = false;
      return bf::runPlayerMenu(place, extras, menuServices, start);
    };
  }
  // The next game, as the menu chose it (or as the game before, played again).
  auto prepareNextGame = [&] {
    using Kind = bf::PlayerExtras::NextGame::Kind;
    const bf::PlayerExtras::NextGame next = extras.nextGame;
    extras.nextGame = {};
    // A board game left without the menu (a name kept with Escape) still goes to the board.
    finishBoardGame();
    const bool boardAgain = boardGame && next.kind == Kind::Same;
    boardGame = false;
    extras.boardDate.clear();
    if (!kindInput || !personPlays) {
      if (extras.race) extras.race->gameStarted();
      return;
    }
    // A race lasts while the same game is played again.
    const std::optional<RaceTarget> previousRace = lastRace;
    extras.race.reset();
    lastRace.reset();
    keeper.setTags({});
    std::optional<RaceTarget> race;
    if (next.kind == Kind::Race) race = RaceTarget{next.raceJournal, next.raceFrom, next.raceLabel, next.seed};
    if (next.kind == Kind::Same) race = previousRace;
    // The game speed chosen in the menu's options counts from the next game.
    assist = cli.assist != 0 ? cli.assist : extras.settings.assist;
    extras.assist = assist;
    if (next.kind == Kind::Same) {
      // The daily game again, else a game of a new seed.
      if (extras.dailyDate.empty()) kindInput->seed.reset();
    } else {
      extras.dailyDate = next.kind == Kind::Daily ? bf::utcDate() : "";
      if (!extras.dailyDate.empty()) bf::pruneDailyTables(extras.dailyDate);
      kindInput->fair = next.kind == Kind::Daily;
      if (next.kind == Kind::Daily)
        kindInput->seed = bf::dailySeed(extras.dailyDate);
      else if (next.kind == Kind::Seed)
        kindInput->seed = next.seed;
      else
        kindInput->seed.reset();
    }
    extras.scoresPath = bf::tableForGame(extras.dailyDate, bf::utcDate(), assist);
    // A daily game races the day's best kept game, unless the player said no.
    if (!race && !extras.dailyDate.empty() && extras.dailyDate == bf::utcDate() && extras.settings.raceBest)
      race = bestRaceable(bf::dailyScoresPath(extras.dailyDate));
    if (race && prepareRace(extras, kindInput.get(), &keeper, race->journal, race->from, race->label, race->seed)) {
      lastRace = race;
      // A race of today's game is today's daily game; of another, kept nowhere.
      const std::string day = bf::utcDate();
      extras.dailyDate = race->seed == bf::dailySeed(day) ? day : "";
      extras.scoresPath = extras.dailyDate.empty() ? "" : bf::tableForGame(extras.dailyDate, day, assist);
    }
    // The board's game of the day (again); a plain game when the board has none for today.
    if ((next.kind == Kind::Board || boardAgain) && !startBoardGame()) {
      kindInput->seed.reset();
      kindInput->fair = false;
      std::fprintf(stderr, "brickfall: the board has not given today's game: a game of your own\n");
    }
  };
  // Each game played again is a game of its own, with its own journal; a
  // journal from before that replays its games as they were played then.
  if (!replaying || replay.freshGames()) {
    options.beforeFreshGame = [&] {
      prepareNextGame();
      bf::numberHandlesAfresh(programAudio);
      if (!replaying) bf::setGameAssist(assist);
      if (keepGames) keeper.begin(std::nullopt);
    };
  }
  if (replaying) {
    replay.install(!cli.headless);
    options.seed = replay.seed();
    const int recorded = replay.recordedFrames();
    options.maxFrames = options.maxFrames >= 0 ? std::min(options.maxFrames, recorded) : recorded;
  }
  options.afterFrame = [&]() {
    if (board) {
      board->tick();
      printBoardLog(*board);
    }
    if (extras.race) extras.race->frameEnded(bf::game());
    if (recordingGame) recording.frameEnd();
    if (keepGames) keeper.frameEnd();
    if (!replaying) confinePointerWhilePlaying();
    return !replaying || replay.frameEnd();
  };

  // A damaged data folder is refused before play, not when a level first
  // needs the picture; a damaged sound only stays silent.
  if (!cli.testScene) {
    if (const auto pictures = bf::damagedPictures(); !pictures.empty())
      return fail("cannot load picture " + bf::shownText(pictures.front(), bf::kPathShownMax));
    if (!cli.headless) {
      std::string sounds;
      for (const std::string& path : bf::damagedSoundFiles())
        sounds += (sounds.empty() ? "" : ", ") + path;
      if (!sounds.empty())
        std::fprintf(stderr, "brickfall: damaged sound files, played silent: %s\n",
                     bf::shownText(sounds, bf::kPathShownMax).c_str());
    }
  }

  // A stop signal during the window and renderer start-up: nothing to finish
  // yet, unless a recording has begun (its first frame then ends the game).
  if (bf::stopSignalled() && !recordingGame) bf::endProgram(0);
  bf::installPlayerHooks(&extras);
  extras.applyPlayerSettings();
  int code = cli.testScene ? bf::runTestScene(cli.frames)
             : cli.demo   ? bf::runDemo(options, extras, [&] {
                                if (keepGames) keeper.frameEnd();
                                confinePointerWhilePlaying();
                                return true;
                              })
                          : bf::runGame(options);
  bf::services().input->setPointerConfined(false);
  if (board) {
    // The last board game is kept to be sent; one being sent gets a few
    // seconds to arrive (else it is sent again at the next start).
    finishBoardGame();
    waitOnBoard(*board, 3000, [&] { return board->sending(); });
    printBoardLog(*board);
  }
  if (recordingGame && !recording.finish(error)) code = fail(error);
  if (replaying && !replay.finish()) {
    std::fprintf(stderr, "brickfall: %s\n", bf::shownText(replay.report(), bf::kMessageShownMax).c_str());
    // The replay's own state where it stopped, for comparing with a run of the recording build.
    if (dumpPath.empty()) {
      const std::string dump = replayPath + ".frame" + std::to_string(replay.frames()) + ".json";
      if (bf::writeStateDump(dump, replay.frames()))
        std::fprintf(stderr, "brickfall: the replay's state at frame %d is in %s\n", replay.frames(),
                     bf::shownText(dump, bf::kPathShownMax).c_str());
    }
    code = 1;
  }
  if (code == 0 && !screenshot.empty() && !bf::services().display->screenshot(screenshot)) {
    std::fprintf(stderr, "brickfall: cannot write screenshot %s\n",
                 bf::shownText(screenshot, bf::kPathShownMax).c_str());
    code = 1;
  }
  bf::endProgram(code);
}
