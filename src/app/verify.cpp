#include "app/verify.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/journal_session.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "platform/outside_text.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf {
namespace {

std::string whoPlayed(JournalPlayerKind kind) {
  switch (kind) {
    case JournalPlayerKind::Person: return "played by a person";
    case JournalPlayerKind::BuiltIn: return "played by the built-in player";
    case JournalPlayerKind::Unknown: break;
  }
  return "player not recorded";
}

// A JSON string of printable ASCII (the text already went through shownText).
std::string jsonString(const std::string& text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      out += '?';
      continue;
    }
    out += c;
  }
  return out + "\"";
}

const char* jsonBool(bool value) { return value ? "true" : "false"; }

}  // namespace

int verifyJournal(const std::string& path, bool json) {
  GameReplay replay;
  std::string error;
  if (!replay.load(path, error)) {
    if (json) {
      std::printf("{\"verified\":false,\"reason\":%s}\n", jsonString(shownText(error, kMessageShownMax)).c_str());
      return 1;
    }
    std::fprintf(stderr, "brickfall: %s\n", shownText(error, kMessageShownMax).c_str());
    return 1;
  }
  const Journal& journal = replay.journal();
  replay.install(false);
  // The game's extras as any replay has them: they keep nothing, and answer
  // what the recorded game was asked from the journal.
  PlayerExtras extras;
  // The figures are the last game's own: a journal of a whole run (a --record
  // file, or a game kept before games had journals of their own) may hold
  // several, one after another.
  int games = 0;
  int gameStartFrame = 0;
  int frames = 0;
  int livesBefore = 0;
  int livesLost = 0;
  // The game clock's readings at the last game's first frame and at the end.
  bool gameBegins = true;
  int64_t gameStartMs = 0;
  extras.onNewGame = [&] {
    ++games;
    gameStartFrame = frames;
    livesLost = 0;
    gameBegins = true;
    return frames;
  };
  installPlayerHooks(&extras);

  RunOptions options;
  options.seed = replay.seed();
  options.maxFrames = replay.recordedFrames();
  if (replay.freshGames()) options.beforeFreshGame = [] { numberHandlesAfresh(services().audio); };
  options.frameStart = [&] {
    livesBefore = game().lives;
    // The level start set the frame clock's reading: the game's clock starts there.
    if (gameBegins) gameStartMs = game().lastFrameMs;
    gameBegins = false;
  };
  // A stop signal ends the check where it is: the frame that saw it acted on
  // it (as on a closed window), so it is not compared, and nothing is verified.
  bool stopped = false;
  options.afterFrame = [&] {
    ++frames;
    if (game().lives < livesBefore) livesLost += livesBefore - game().lives;
    stopped = stopSignalled();
    return !stopped && replay.frameEnd();
  };
  const int code = runGame(options);
  const bool matched = !stopped && replay.finish() && code == 0;
  const GameState& g = game();
  std::string outcome;
  if (stopped) {
    outcome = "NOT VERIFIED: stopped by a signal after " + std::to_string(replay.frames()) + " of " +
              std::to_string(replay.recordedFrames()) + " frames";
  } else if (!matched) {
    outcome = "NOT VERIFIED: " + replay.report();
  } else if (journal.frameCount == 0) {
    // Nothing was played, so nothing could be compared.
    outcome = "NOT VERIFIED: the journal has no frames, so no state hash to compare";
  } else if (!journal.lastCheck) {
    outcome = "every frame's state hash matched (" + std::to_string(replay.frames()) +
              "); the journal has no check lines, so the variables were never compared one by one";
  } else {
    outcome = "every state hash matched (" + std::to_string(replay.frames()) + ")";
  }
  const bool verified = matched && journal.frameCount > 0;
  const std::string which =
      games > 1 ? ", the last of " + std::to_string(games) + " games in the journal (from frame " +
                      std::to_string(gameStartFrame + 1) + ")"
                : "";
  // An assisted game's clock ran slower: its figures are not a plain game's.
  const std::string assist =
      journal.assist != kNoAssist ? ", assist " + std::to_string(journal.assist) + " %" : "";
  if (json) {
    const int64_t gameMs = std::max<int64_t>(0, int64_t(g.lastFrameMs) - gameStartMs);
    std::printf(
        "{\"verified\":%s,\"reason\":%s,\"seed\":%lld,\"fair\":%s,\"player\":\"%s\",\"ended\":%s,"
        "\"score\":%d,\"level\":%d,\"frames\":%d,\"game_ms\":%lld,\"token\":%s}\n",
        jsonBool(verified), jsonString(shownText(outcome, kMessageShownMax)).c_str(),
        static_cast<long long>(g.seed), jsonBool(g.fairGame == 1), journalPlayerName(journal.player),
        jsonBool(g.lives == 0), g.score, g.level, replay.frames() - gameStartFrame,
        static_cast<long long>(gameMs),
        journal.token.empty() ? "null" : jsonString(journal.token).c_str());
    installPlayerHooks(nullptr);
    return verified ? 0 : 1;
  }
  std::printf("%s: seed %lld%s, %d frames, score %d, level %d, lives lost %d, %s%s%s, %s\n",
              shownText(path, kPathShownMax).c_str(), static_cast<long long>(g.seed),
              g.fairGame == 1 ? " (fair levels)" : "", replay.frames() - gameStartFrame, g.score, g.level,
              livesLost, whoPlayed(journal.player).c_str(), assist.c_str(), which.c_str(),
              shownText(outcome, kMessageShownMax).c_str());
  installPlayerHooks(nullptr);
  return verified ? 0 : 1;
}

}  // namespace bf
