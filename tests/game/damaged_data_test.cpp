// The brickfall binary on a copy of the generated data with one kind of file
// damaged: missing, cut in half, random bytes, or empty. A damaged picture
// stops the start-up with one line naming it and exit code 1; a damaged sample
// or song leaves the game silent where it would have sounded; nothing crashes.
// Sounds are loaded by the real audio service (SDL2_mixer and libopenmpt on
// SDL's "disk" driver, whose output the test reads back), with the offscreen
// video driver instead of a window.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

enum class Damage { Missing, CutInHalf, RandomBytes, Empty };

const char* describe(Damage d) {
  switch (d) {
    case Damage::Missing: return "missing";
    case Damage::CutInHalf: return "cut in half";
    case Damage::RandomBytes: return "random bytes";
    case Damage::Empty: return "empty";
  }
  return "";
}

void damage(const fs::path& file, Damage how) {
  std::vector<char> bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  switch (how) {
    case Damage::Missing:
      fs::remove(file);
      return;
    case Damage::CutInHalf: bytes.resize(bytes.size() / 2); break;
    case Damage::RandomBytes: {
      std::mt19937 random(uint32_t(bytes.size()));
      for (char& b : bytes) b = char(random());
      break;
    }
    case Damage::Empty: bytes.clear(); break;
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

struct GameRun {
  int code = -1;          // exit code, or -1 when a signal ended it
  std::string output;     // stdout and stderr
  std::vector<int16_t> sound;  // what the audio device was given
};

class DamagedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("brickfall-damaged-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(BRICKFALL_DATA_DIR, dir_ / "data", fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The game for 40 frames on the copied data, sound written to a file.
  GameRun play(const std::string& extra = "") {
    const fs::path sound = dir_ / "sound.raw", log = dir_ / "log.txt";
    fs::remove(sound);
    const std::string command =
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE='" + sound.string() +
        "' '" + BRICKFALL_BINARY + "' --seed 4 --frames 40 --data '" + (dir_ / "data").string() +
        "' " + extra + " > '" + log.string() + "' 2>&1";
    GameRun r;
    const int status = std::system(command.c_str());
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(log);
    r.output.assign(std::istreambuf_iterator<char>(in), {});
    std::ifstream raw(sound, std::ios::binary);
    std::vector<char> bytes(std::istreambuf_iterator<char>(raw), {});
    r.sound.resize(bytes.size() / 2);
    if (!r.sound.empty()) std::memcpy(r.sound.data(), bytes.data(), r.sound.size() * 2);
    return r;
  }
  static bool silent(const std::vector<int16_t>& sound) {
    for (int16_t s : sound)
      if (s != 0) return false;
    return true;
  }

  fs::path dir_;
};

constexpr Damage kDamages[] = {Damage::Missing, Damage::CutInHalf, Damage::RandomBytes,
                               Damage::Empty};

TEST_F(DamagedDataTest, UndamagedDataPlaysMusic) {
  const GameRun r = play();
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_GT(r.sound.size(), 1000u);
  EXPECT_FALSE(silent(r.sound)) << "the check below would prove nothing";
}

TEST_F(DamagedDataTest, ADamagedPictureStopsTheStartUpNamingIt) {
  for (Damage how : kDamages) {
    SCOPED_TRACE(describe(how));
    SetUp();
    damage(dir_ / "data/gfx/special/paddle.png", how);
    const GameRun r = play("--headless");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("gfx/special/paddle.png"), std::string::npos) << r.output;
  }
}

// Every picture is checked at start-up, not only those of the first level:
// seed 4's first level shows the brick looks 8, 6, 3 and 5, never 9.
TEST_F(DamagedDataTest, APictureOnlyALaterLevelShowsStopsTheStartUpNotThatLevel) {
  for (Damage how : {Damage::CutInHalf, Damage::RandomBytes, Damage::Empty}) {
    SCOPED_TRACE(describe(how));
    SetUp();
    damage(dir_ / "data/gfx/bricks/9.png", how);
    const GameRun r = play("--headless");
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find("gfx/bricks/9.png"), std::string::npos) << r.output;
  }
}

TEST_F(DamagedDataTest, DamagedSongsLeaveTheGameSilent) {
  for (Damage how : kDamages) {
    SCOPED_TRACE(describe(how));
    SetUp();
    for (const char* song : {"QT_WIRE.XM", "QT_XEWAY.IT", "zr_earth.xm"})
      damage(dir_ / "data/music" / song, how);
    const GameRun r = play();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_TRUE(silent(r.sound)) << "music from a damaged song";
    // Said once, at start-up, naming them (a missing file is simply not there).
    if (how != Damage::Missing) {
      size_t ours = 0;
      for (size_t at = r.output.find("brickfall: "); at != std::string::npos; at = r.output.find("brickfall: ", at + 1))
        ++ours;
      EXPECT_EQ(ours, 1u) << r.output;
      EXPECT_NE(r.output.find("music/QT_WIRE.XM"), std::string::npos) << r.output;
    }
  }
}

TEST_F(DamagedDataTest, DamagedSamplesAreSkipped) {
  for (Damage how : kDamages) {
    SCOPED_TRACE(describe(how));
    SetUp();
    for (const char* sample : {"pop.ogg", "explosion.ogg", "broken.ogg", "pw.ogg"})
      damage(dir_ / "data/sound" / sample, how);
    const GameRun r = play();
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_FALSE(silent(r.sound)) << "the music should still play";
  }
}

}  // namespace
