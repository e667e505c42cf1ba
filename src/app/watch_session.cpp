#include "app/watch_session.h"

#include <algorithm>

#include "app/journal_session.h"
#include "app/set_aside.h"
#include "game/player_hooks.h"
#include "game/run.h"
#include "platform/draw_state.h"
#include "platform/image.h"
#include "platform/platform.h"
#include "platform/random.h"
#include "platform/stop_signals.h"
#include "platform/watch.h"
#include "player/name_text.h"
#include "state/game_state.h"

namespace bf {
namespace {

constexpr int kNormalSpeed = 1;
// How fast the recorded game's clock runs at each speed.
constexpr double kSpeedRates[kWatchSpeeds] = {0.5, 1.0, 2.0, 4.0, 8.0};
constexpr int kPauseNapMs = 15;

// Keys a viewer may have pressed that must not act afterwards.
void drainKeys(Input& input) {
  for (int key : {kKeyEscape, kKeyEnter, kKeySpace, kKeyLeft, kKeyRight, kKeyUp, kKeyDown, kKeyF,
                  kKeyS, kKeyW, kKeyM, kKeyP, kKeyG, kKeyPause, kKeyF1, kKeyF11, kKeyPlus,
                  kKeyMinus, kKeyBackspace, kKeyAny})
    input.keyHit(key);
  for (int button : {kMouseLeft, kMouseRight, kMouseMiddle}) input.mouseHit(button);
  while (input.typedCharacter() != 0) {
  }
}

// The window closed, or a stop signal (SIGTERM, SIGINT, SIGHUP) came: the
// watch ends at once, in any state, as for a closed window, so the program
// goes on to its own exit path.
bool leaveAsked(Input& viewer) { return viewer.quitRequested() || stopSignalled(); }

}  // namespace

const char* watchSpeedName(int speed) {
  static const char* const names[kWatchSpeeds] = {"1/2x", "1x", "2x", "4x", "8x"};
  return names[speed < 0 ? 0 : speed >= kWatchSpeeds ? kWatchSpeeds - 1 : speed];
}

std::string watchLabel(const ScoreEntry& entry) {
  return "REPLAY  " + forDisplay(entry.name) + "  " + std::to_string(entry.score);
}

WatchEnd watchGame(const WatchRequest& request, const WatchSource& source,
                   const PlayerExtras& person, std::string& error) {
  GameReplay replay;
  if (!replay.load(request.journalPath, error)) return WatchEnd::Failed;
  Input& viewer = *source.input;
  drainKeys(viewer);

  WatchEnd end = WatchEnd::Finished;
  {
    SetAside aside;
    Services& s = services();
    auto display = std::make_shared<WatchDisplay>(aside.services.display, source.open);
    auto pace = std::make_shared<WatchPace>(source.clock);
    s.display = display;
    s.input = source.input;
    s.clock = pace;
    s.audio = std::make_shared<FreshNumberingAudio>(aside.services.audio, false);
    replay.install(true);

    // The watched game's own extras, as the recorded run had them; they keep nothing.
    PlayerExtras watched;
    watched.settings = person.settings;
    watched.comfortAlso = person.comfortAlso;
    watched.defaultName = person.defaultName;
    watched.dailyDate = request.dailyDate;
    watched.assist = replay.assist();
    installPlayerHooks(&watched);

    const int total = replay.recordedFrames();
    const int start = std::min(request.startFrame, total);
    int speed = kNormalSpeed;
    bool paused = false;
    int frames = 0;
    // The speed, or "paused"; as wide as the widest, so the label keeps its size.
    auto relabel = [&] {
      std::string state = paused ? "paused" : watchSpeedName(speed);
      state.resize(6, ' ');
      display->setLabel(request.label + "  " + state);
    };
    // Which of the coming frame's draws reach the screen, and how fast its clock runs.
    auto prepareNextFrame = [&] {
      const int next = frames + 1;
      const int every = speed <= kNormalSpeed ? 1 : 1 << (speed - kNormalSpeed);
      const bool shown = next > start && ((next - start) % every == 0 || next == total);
      display->setSkipping(!shown, next > start);
      pace->setUnseen(next <= start);
      pace->setRate(paused ? 0.0 : kSpeedRates[speed]);
    };
    // The viewer's keys, shown at once in the label whatever the game shows;
    // false when the viewer leaves.
    auto viewerKeys = [&] {
      if (viewer.keyHit(kKeyEscape) != 0) {
        end = WatchEnd::Left;
        return false;
      }
      if (leaveAsked(viewer)) {
        end = WatchEnd::WindowClosed;
        return false;
      }
      const int faster = viewer.keyHit(kKeyRight) + viewer.keyHit(kKeyF);
      const int slower = viewer.keyHit(kKeyLeft) + viewer.keyHit(kKeyS);
      speed = std::clamp(speed + faster - slower, 0, kWatchSpeeds - 1);
      if (viewer.keyHit(kKeySpace) % 2 == 1) paused = !paused;
      // Clicks (Space is the left button too) mean nothing while the game plays,
      // and must not end the last frame's wait at once.
      viewer.mouseHit(kMouseLeft);
      relabel();
      display->showLabel();
      pace->setRate(paused ? 0.0 : kSpeedRates[speed]);
      return true;
    };
    relabel();
    // The run's earlier games go by unseen and unheard.
    if (start > 0) {
      SoundMix silent = person.settings.soundMix();
      silent.musicOn = silent.effectsOn = false;
      setSoundMix(silent);
    }
    prepareNextFrame();

    RunOptions options;
    options.seed = replay.seed();
    options.maxFrames = total;
    if (replay.freshGames())
      options.beforeFreshGame = [&aside] { numberHandlesAfresh(aside.services.audio, false); };
    options.afterFrame = [&]() {
      ++frames;
      if (!replay.frameEnd()) {
        // The viewer's Escape, a closed window or a stop signal.
        if (replay.report().empty()) end = leaveAsked(viewer) ? WatchEnd::WindowClosed : WatchEnd::Left;
        return false;
      }
      if (frames == start) watched.applyPlayerSettings();
      if (frames >= start) {
        display->frameEnded();
        if (!viewerKeys()) return false;
        while (paused) {
          viewer.pump();
          source.clock->sleepMs(kPauseNapMs);
          aside.services.display->idle();
          if (!viewerKeys()) return false;
        }
      }
      prepareNextFrame();
      return true;
    };
    runGame(options);
    if (!replay.finish() || !replay.report().empty()) {
      error = replay.report();
      end = WatchEnd::Failed;
    }
    // Watched to its end: the last frame stays until the viewer is done.
    while (end == WatchEnd::Finished && source.live) {
      viewer.pump();
      if (leaveAsked(viewer)) end = WatchEnd::WindowClosed;
      if (viewer.keyHit(kKeyEscape) + viewer.keyHit(kKeyEnter) + viewer.mouseHit(kMouseLeft) != 0) break;
      source.clock->sleepMs(kPauseNapMs);
      aside.services.display->idle();
    }
  }
  drainKeys(viewer);
  person.applyPlayerSettings();
  return end;
}

}  // namespace bf
