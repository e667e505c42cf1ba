#include "app/demo_run.h"

#include <algorithm>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "platform/watch.h"
#include "app/set_aside.h"
#include "platform/demo.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/stop_signals.h"
#include "state/game_state.h"

namespace bf {
namespace {
// How long a demo's game-over screen stays before the next demo game.
constexpr int kGameOverMs = 3000;
}  // namespace

bool watchDemoWithin(const WatchSource& source, const PlayerExtras& person) {
  bool interrupted = false;
  {
    SetAside aside;
    Services& s = services();
    auto guard = std::make_shared<DemoInput>(source.input);
    auto player = std::make_shared<AutoPlayer>(guard);
    auto display = std::make_shared<WatchDisplay>(aside.services.display, true);
    display->setLabel("DEMO  \xc2\xb7  any key or click: back");
    s.input = player;
    s.clock = source.clock;
    s.display = display;
    s.audio = std::make_shared<FreshNumberingAudio>(aside.services.audio, false);
    // The demo's own extras: no table, no hints, the person's sound and screen.
    PlayerExtras shown;
    shown.settings = person.settings;
    installPlayerHooks(&shown);
    // The key or click that chose the demo is not one that ends it.
    guard->takeover();
    RunOptions options;
    options.frameStart = [player] { player->think(); };
    int gameOverMs = -1;
    options.afterFrame = [&]() {
      display->frameEnded();
      if (guard->takeover() || source.input->quitRequested() || stopSignalled()) {
        interrupted = true;
        return false;
      }
      if (game().lives == 0) {
        if (gameOverMs < 0) gameOverMs = milliseconds();
        if (milliseconds() - gameOverMs > kGameOverMs) return false;
      }
      return true;
    };
    runGame(options);
    // Escape (which the demo's game takes as leaving) counts as the person's too.
    if (game().lives != 0 || gameOverMs < 0) interrupted = true;
  }
  person.applyPlayerSettings();
  return interrupted;
}

int runDemo(RunOptions options, PlayerExtras& extras, std::function<bool()> playerAfterFrame) {
  // The person's table and hints wait until the person plays.
  const std::string scoresPath = extras.scoresPath;
  const bool showHints = extras.showHints;
  const auto openMenu = extras.openMenu;
  extras.scoresPath.clear();
  extras.showHints = false;
  // Escape in a demo game leaves, as it always did: the menu is the person's.
  extras.openMenu = nullptr;
  Services& s = services();
  const std::shared_ptr<Input> real = s.input;
  const std::shared_ptr<Display> screen = s.display;
  auto guard = std::make_shared<DemoInput>(real);
  enum class Next { Leave, Again, Takeover } next = Next::Leave;
  int frames = 0;
  auto framesLeft = [&] {
    return options.maxFrames < 0 ? -1 : std::max(options.maxFrames - frames, 0);
  };
  for (;;) {
    auto player = std::make_shared<AutoPlayer>(guard);
    s.input = player;
    s.display = std::make_shared<DemoDisplay>(screen);
    RunOptions demo = options;
    demo.maxFrames = framesLeft();
    demo.frameStart = [player] { player->think(); };
    next = Next::Leave;
    int gameOverMs = -1;
    demo.afterFrame = [&]() {
      ++frames;
      if (guard->takeover()) {
        next = Next::Takeover;
        return false;
      }
      if (game().lives == 0) {
        if (gameOverMs < 0) gameOverMs = milliseconds();
        if (milliseconds() - gameOverMs > kGameOverMs) {
          next = Next::Again;
          return false;
        }
      }
      return true;
    };
    const int code = runGame(demo);
    // Every later game draws its seed from the clock.
    options.seed.reset();
    if (code != 0 || next == Next::Leave || framesLeft() == 0) {
      s.input = real;
      s.display = screen;
      extras.scoresPath = scoresPath;
      extras.showHints = showHints;
      extras.openMenu = openMenu;
      return code;
    }
    if (next == Next::Takeover) break;
  }
  s.input = real;
  s.display = screen;
  extras.scoresPath = scoresPath;
  extras.showHints = showHints;
  extras.openMenu = openMenu;
  options.maxFrames = framesLeft();
  options.afterFrame = [&frames, &playerAfterFrame] {
    ++frames;
    return playerAfterFrame();
  };
  return runGame(options);
}

}  // namespace bf
