// replaygen: plays the scripted games of the regression replays headless and
// writes each one's journal (NAME.rec) and its state dump at the last frame
// (NAME.json). tools/regen_replays.sh runs it; the tests replay the journals.
//
//   replaygen DATA_DIR OUT_DIR
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "app/autoplay.h"
#include "app/journal_session.h"
#include "app/state_dump.h"
#include "app/state_dump.h"
#include "census.h"
#include "game/run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace {

// What a script sees after each frame, and what it may do for the next one.
struct Moment {
  int frame;  // frames run so far
  const bf::GameState& game;
  const bf::Census& census;
  bf::ScriptedInput& input;
};

struct Script {
  const char* name;
  int64_t seed;
  bool autoplay;
  int maxFrames;
  // Acts on the input after a frame; false once the game has shown what it is for.
  std::function<bool(const Moment&)> step;
};

// Frames to run on after the script's goal, so the journal shows what follows it.
constexpr int kAfterGoal = 120;

const Script kScripts[] = {
    // The built-in player until its first capsule is caught.
    {"capsule-catch", 5, true, 30000,
     [goal = -1](const Moment& m) mutable {
       if (goal < 0 && !m.census.catches.empty()) goal = m.frame;
       return goal < 0 || m.frame < goal + kAfterGoal;
     }},
    // Pause with the key, resume with the middle button, lose the focus (pauses),
    // come back (still paused), resume with the key.
    {"pause-and-focus", 9, true, 2000,
     [](const Moment& m) {
       switch (m.frame) {
         case 300: m.input.pressKey(bf::kKeyPause); break;
         case 420: m.input.click(bf::kMouseMiddle); break;
         case 600: m.input.loseFocus(); break;
         case 700: m.input.loseFocus(); break;
         case 800: m.input.pressKey(bf::kKeyPause); break;
         default: break;
       }
       return m.frame < 1000;
     }},
    // Nobody at the paddle: serve, let every ball fall, until the game is over.
    {"lose-every-life", 13, false, 30000,
     [goal = -1](const Moment& m) mutable {
       m.input.setPointer(600, 240);
       // Serves while lives are left, then watches the game-over screen
       // (a click there would play again).
       if (m.frame % 90 == 30 && m.game.lives > 0) m.input.click(bf::kMouseLeft);
       if (goal < 0 && m.game.lives == 0) goal = m.frame;
       return goal < 0 || m.frame < goal + kAfterGoal;
     }},
    // The built-in player until the first level is cleared and the second has begun.
    {"clear-a-level", 21, true, 120000,
     [goal = -1](const Moment& m) mutable {
       if (goal < 0 && m.game.level >= 2) goal = m.frame;
       return goal < 0 || m.frame < goal + kAfterGoal;
     }},
};

bool play(const Script& script, const std::string& outDir) {
  bf::HeadlessServices headless = bf::installHeadlessServices(13);
  headless.display->setLimit(0);
  bf::RunOptions options;
  options.seed = script.seed;
  options.maxFrames = script.maxFrames;
  std::shared_ptr<bf::AutoPlayer> player;
  if (script.autoplay) {
    player = std::make_shared<bf::AutoPlayer>(bf::services().input);
    bf::services().input = player;
  }
  bf::GameRecording recording;
  std::string error;
  const std::string base = outDir + "/" + script.name;
  if (!recording.start(base + ".rec", script.seed, bf::JournalPlayerKind::Unknown, error)) {
    std::fprintf(stderr, "replaygen: %s\n", error.c_str());
    return false;
  }
  bf::Census census;
  int frames = 0;
  bool reached = false;
  options.frameStart = [&] {
    if (player) player->think();
    census.beforeFrame();
  };
  options.afterFrame = [&] {
    census.afterFrame();
    recording.frameEnd();
    ++frames;
    const bool goOn = script.step(Moment{frames, bf::game(), census, *headless.input});
    reached = reached || !goOn;
    return goOn;
  };
  bf::dumpStateWhenRunEnds(options, base + ".json");
  // The game-over screen as the binary has it (a recorded game asks whether
  // its score makes the table).
  bf::PlayerExtras extras;
  bf::installPlayerHooks(&extras);
  const int code = bf::runGame(options);
  bf::installPlayerHooks(nullptr);
  if (!recording.finish(error)) {
    std::fprintf(stderr, "replaygen: %s\n", error.c_str());
    return false;
  }
  bf::runExitHandlers();
  std::printf("%s: %d frames, level %d, score %d, lives %d%s\n", script.name, frames,
              bf::game().level, bf::game().score, bf::game().lives,
              reached ? "" : " (the script's goal was not reached)");
  return code == 0 && reached;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: replaygen DATA_DIR OUT_DIR\n");
    return 2;
  }
  const std::string outDir = std::filesystem::absolute(argv[2]).string();
  std::filesystem::current_path(argv[1]);
  bool ok = true;
  for (const Script& script : kScripts) ok = play(script, outDir) && ok;
  return ok ? 0 : 1;
}
