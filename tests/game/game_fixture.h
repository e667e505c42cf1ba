// Shared set-up for the game tests: a small data folder of stand-in pictures
// and the headless services, with a fresh game state for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "game/game_state.h"
#include "platform/headless/headless.h"

namespace bf::test {

// A folder (made once per test run) with every picture the game loads:
// the 25 start-up pictures and brick looks 1..9, each small and solid, and
// stand-ins for the samples and music modules.
const std::string& pictureFolder();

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

  HeadlessServices headless;
  std::string previousDirectory;
};

}  // namespace bf::test
