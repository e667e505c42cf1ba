// playstats: plays headless autoplay games and reports how they went: level
// reached, score, lives lost, capsules caught by kind, the longest lists and
// any variable that left its range.
//
//   playstats DATA_DIR FRAMES SEED [SEED ...]
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/autoplay.h"
#include "census.h"
#include "game/run.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"
#include "player/player_extras.h"
#include "state/game_state.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: playstats DATA_DIR FRAMES SEED [SEED ...]\n");
    return 2;
  }
  // Relative paths resolve against DATA_DIR from here on; a directory that does not exist throws
  // and ends the program.
  std::filesystem::current_path(argv[1]);
  const int frames = std::atoi(argv[2]);
  std::map<int, int> total;
  double longestSeconds = 0.0;
  long long longestSeed = 0;
  int longestLevel = 0;
  for (int i = 3; i < argc; ++i) {
    const long long seed = std::atoll(argv[i]);
    bf::HeadlessServices headless = bf::installHeadlessServices(13);
    headless.display->setLimit(0);
    // The player is built around the input just installed and then takes its place, so this has to
    // follow installHeadlessServices().
    auto player = std::make_shared<bf::AutoPlayer>(bf::services().input);
    bf::services().input = player;
    bf::Census census;
    bf::RunOptions options;
    options.seed = seed;
    options.maxFrames = frames;
    // Both callbacks hold references to locals of this loop pass, so they are good only until the
    // pass ends. The player thinks first, which leaves the snapshot as the last step before the
    // frame.
    options.frameStart = [&] {
      player->think();
      census.beforeFrame();
    };
    options.frameEnd = [&] { census.afterFrame(); };
    bf::PlayerExtras extras;
    bf::installPlayerHooks(&extras);
    const int code = bf::runGame(options);
    // The hooks point at the local extras, so they are cleared before it goes out of scope.
    bf::installPlayerHooks(nullptr);
    const bf::GameState& g = bf::game();
    std::printf("seed %lld: exit %d, %d frames, level %d, score %d, lives %d, lives lost %d, "
                "most balls %zu capsules %zu particles %zu trails %zu\n",
                seed, code, frames, g.level, g.score, g.lives, census.livesLost, census.mostBalls,
                census.mostCapsules, census.mostParticles, census.mostTrails);
    std::printf("  longest level: level %d, %.1f s of game time\n", census.longestLevel,
                census.longestLevelSeconds);
    // Strictly greater, so the first of two equal seeds is the one reported.
    if (census.longestLevelSeconds > longestSeconds) {
      longestSeconds = census.longestLevelSeconds;
      longestSeed = seed;
      longestLevel = census.longestLevel;
    }
    std::printf("  caught:");
    // The map is ordered by kind, and a kind that was not caught has no entry.
    for (const auto& [kind, count] : census.catches) {
      std::printf(" %s %d", bf::capsuleName(kind).c_str(), count);
      total[kind] += count;
    }
    std::printf("\n");
    for (const std::string& v : census.violations) std::printf("  OUT OF RANGE %s\n", v.c_str());
    // Inside the loop, so one game's handlers have run before the next seed installs its services.
    bf::runExitHandlers();
  }
  std::printf("all seeds caught:");
  // Sums over the seeds: 3 catches of kind 4 in one game and 2 in another print "slow_ball 5" and
  // count as one kind.
  for (const auto& [kind, count] : total) std::printf(" %s %d", bf::capsuleName(kind).c_str(), count);
  std::printf(" (%zu kinds)\n", total.size());
  std::printf("longest level of all seeds: %.1f s of game time (seed %lld, level %d)\n", longestSeconds,
              longestSeed, longestLevel);
  return 0;
}
