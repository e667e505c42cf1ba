// Shared set-up for the game tests: a small data folder of stand-in pictures
// and the headless services, with a fresh game state for every test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "player/player_extras.h"
#include "state/game_state.h"

namespace bf::test {

// A folder (made once per test run) with every picture the game loads:
// the 25 start-up pictures and brick looks 1..9, each small and solid, and
// stand-ins for the samples and music modules.
const std::string& pictureFolder();

// Runs the brickfall binary headless on the generated data with `args` and
// returns its state dump ("" when the run failed).
std::string binaryDumpOf(const std::string& args);

// Makes a copy of the picture folder without `missing` (a path under it).
std::string pictureFolderWithout(const std::string& missing);

// Headless services installed, working directory in the picture folder, and a
// fresh game state. The working directory is put back afterwards.
class HeadlessGameTest : public ::testing::Test {
 protected:
  // The fresh game state comes first, so members may hold game() references.
  HeadlessGameTest() { resetGame(); }
  void SetUp() override;
  void TearDown() override;
  // startUp with a fixed seed and the first beginLevel; asserts both succeed.
  void startFirstLevel(int64_t seed = 7);

  // One randomInt call the game made: its bounds and what it got.
  struct IntDraw {
    int low, high, value;
  };
  // From now on every randomInt call is logged in intDraws and answered by
  // `answer` (given the bounds); without one, by the generator as usual.
  void scriptIntDraws(std::function<int(int, int)> answer = nullptr);
  // How many logged calls had exactly these bounds.
  int intDrawsWithBounds(int low, int high) const;
  std::vector<IntDraw> intDraws;

  // The samples played since the audio log was last cleared, by file stem
  // ("pop", "broken", "explosion", "pw").
  std::vector<std::string> soundsPlayed() const;

  HeadlessServices headless;
  // What the binary puts around the game's rules (the seed line, the
  // game-over table, the sound keys), installed for every test.
  PlayerExtras extras;
  std::string previousDirectory;
};

// The first level started (seed 7), then an empty field, no entities, no
// ball in play, the paddle at 320 and 16 ms frames that are not gravity
// frames; the draw and sound logs are cleared. Each test builds what it needs.
class PlayfieldTest : public HeadlessGameTest {
 protected:
  void SetUp() override;
  GameState& g = game();
};

// The objects of a list, first to last, as their own type.
template <class T, class Base>
std::vector<std::shared_ptr<T>> objectsOf(const ObjectList<Base>& list) {
  std::vector<std::shared_ptr<T>> objects;
  for (ListEnumerator<Base> entries = list.enumerator(); entries.hasNext();)
    if (auto object = std::dynamic_pointer_cast<T>(entries.nextObject())) objects.push_back(object);
  return objects;
}

}  // namespace bf::test
