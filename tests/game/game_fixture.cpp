#include "game_fixture.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "game/start_up.h"
#include "platform/image.h"
#include "platform/random.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

// ASSERT_TRUE needs a void function and returns only from this one, so after a failed write the
// caller still goes on with the remaining files.
void writeSolid(const fs::path& path, int width, int height) {
  fs::create_directories(path.parent_path());
  std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4, 200);
  ASSERT_TRUE(writePng(path.string(), rgba.data(), width, height)) << path;
}

std::string makePictureFolder() {
  // The process id keeps test programs running side by side out of each other's folders; a
  // leftover folder of the same name is removed first.
  const fs::path root = fs::temp_directory_path() / ("brickfall-game-test-" + std::to_string(getpid()));
  fs::remove_all(root);
  writeSolid(root / "gfx/background/1.png", 640, 480);
  // The width matters: the paddle limit tests count on 104 pixels.
  writeSolid(root / "gfx/special/paddle.png", 104, 14);
  writeSolid(root / "gfx/special/rpaddle.png", 104, 14);
  writeSolid(root / "gfx/special/ball.png", 12, 12);
  writeSolid(root / "gfx/special/unbreakable.png", 32, 16);
  writeSolid(root / "gfx/special/anim_brick.png", 32, 16);
  writeSolid(root / "gfx/special/circle.png", 16, 16);
  for (const char* name : {"green_ball", "exp_ball", "invisible", "slow_ball", "fast_ball",
                           "extra_life", "fall_down", "magnet", "grow_pad", "shrink_pad",
                           "rotating", "multi_ball", "death", "score_up", "random", "8ball",
                           "mblur", "warp_level"})
    writeSolid(root / "gfx/powerups" / (std::string(name) + ".png"), 24, 12);
  for (int i = 1; i <= 9; ++i)
    writeSolid(root / "gfx/bricks" / (std::to_string(i) + ".png"), 32, 16);
  // The silent audio service only needs the files to exist.
  for (const char* name : {"music/QT_WIRE.XM", "music/QT_XEWAY.IT", "music/zr_earth.xm",
                           "sound/pop.ogg", "sound/explosion.ogg", "sound/broken.ogg", "sound/pw.ogg"}) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name) << "stand-in";
  }
  return root.string();
}

}  // namespace

const std::string& pictureFolder() {
  // Built on the first call and kept for the process. Tests must not change its files;
  // pictureFolderWithout gives them a copy instead.
  static const std::string folder = makePictureFolder();
  return folder;
}

std::string binaryDumpOf(const std::string& args) {
  const fs::path dump =
      fs::temp_directory_path() / ("brickfall-binary-dump-" + std::to_string(getpid()) + ".json");
  // Removed before the run, so an old dump cannot pass for the result of this one.
  fs::remove(dump);
  // The paths are quoted, but args goes in as it is, so the shell splits it into separate options.
  const std::string command = std::string("'") + BRICKFALL_BINARY + "' --headless --data '" +
                              BRICKFALL_DATA_DIR + "' " + args + " --dump-state '" +
                              dump.string() + "' > /dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
  std::ifstream file(dump);
  std::stringstream text;
  text << file.rdbuf();
  fs::remove(dump);
  return text.str();
}

// The copy has one fixed name, so a second call replaces the first copy.
std::string pictureFolderWithout(const std::string& missing) {
  const fs::path copy = fs::path(pictureFolder() + "-without");
  fs::remove_all(copy);
  fs::copy(pictureFolder(), copy, fs::copy_options::recursive);
  fs::remove(copy / missing);
  return copy.string();
}

void HeadlessGameTest::SetUp() {
  previousDirectory = fs::current_path().string();
  fs::current_path(pictureFolder());
  headless = installHeadlessServices();
  // The hooks get the address of this fixture's own member, so TearDown has to take them out
  // before the fixture is destroyed.
  installPlayerHooks(&extras);
}

void HeadlessGameTest::TearDown() {
  installPlayerHooks(nullptr);
  setRandomIntSource(nullptr);
  fs::current_path(previousDirectory);
}

void HeadlessGameTest::scriptIntDraws(std::function<int(int, int)> answer) {
  intDraws.clear();
  // The source captures this and writes to intDraws, so it must not outlive the test; TearDown
  // clears it. The value from answer is passed on without a check against the bounds.
  setRandomIntSource([this, answer = std::move(answer)](int low, int high) {
    const int value = answer ? answer(low, high) : gameRandom().nextInt(low, high);
    intDraws.push_back({low, high, value});
    return value;
  });
}

int HeadlessGameTest::intDrawsWithBounds(int low, int high) const {
  int count = 0;
  for (const IntDraw& d : intDraws) count += d.low == low && d.high == high;
  return count;
}

void HeadlessGameTest::startFirstLevel(int64_t seed) {
  // A failed assert leaves only this function, and the calling test carries on.
  ASSERT_EQ(startUp(seed), 0);
  ASSERT_TRUE(beginLevel());
}

}  // namespace bf::test

namespace bf::test {

std::vector<std::string> HeadlessGameTest::soundsPlayed() const {
  std::vector<std::string> names;
  for (const SilentAudio::Play& play : headless.audio->plays())
    names.push_back(fs::path(play.path).stem().string());
  return names;
}

void PlayfieldTest::SetUp() {
  HeadlessGameTest::SetUp();
  // Must come before the clearing below, since starting the level creates the bricks and the serve
  // ball that are then removed.
  startFirstLevel();
  g.brickGrid = {};
  g.brickAngle = {};
  g.particleList.clear();
  g.capsuleList.clear();
  g.ballList.clear();
  g.trailList.clear();
  g.ballCount = 0;
  g.paddleX = 320;
  g.frameDelta = 0.016f;
  g.frameCounter = 1;
  headless.input->setPointer(320, 240);
  headless.display->clear();
  headless.audio->clearPlays();
}

}  // namespace bf::test
