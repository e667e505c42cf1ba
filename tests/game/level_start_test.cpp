// The level start's random draws, fed in by hand: music, then the tint's red,
// green and blue, then the four brick looks, each drawn again while it equals
// an earlier one.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "game/start_up.h"
#include "game_fixture.h"
#include "platform/random.h"

namespace bf::test {
namespace {

class LevelStartTest : public HeadlessGameTest {
 protected:
  GameState& g = game();
};

TEST_F(LevelStartTest, DrawsMusicThenTintThenFourDifferentLooksInThatOrder) {
  ASSERT_EQ(startUp(7), 0);
  struct Draw {
    int low, high, value;
  };
  const std::vector<Draw> script = {
      {1, 3, 2},                                    // music
      {0, 150, 10}, {0, 150, 20}, {0, 150, 30},     // red, green, blue
      {1, 9, 4},                                    // look 1
      {1, 9, 4}, {1, 9, 7},                         // look 2: equals look 1, drawn again
      {1, 9, 7}, {1, 9, 4}, {1, 9, 9},              // look 3: equals look 2, then look 1
      {1, 9, 9}, {1, 9, 7}, {1, 9, 4}, {1, 9, 2},   // look 4: equals 3, 2, 1 in turn
  };
  std::deque<Draw> left(script.begin(), script.end());
  // The scripted draws first; the layout's own draws come from the generator.
  // A draw asked with other bounds than the script's next one gets its lowest
  // value, so a reordered start fails on the bounds below instead of running
  // with values out of range.
  scriptIntDraws([&](int low, int high) {
    if (left.empty()) return gameRandom().nextInt(low, high);
    const Draw next = left.front();
    left.pop_front();
    return next.low == low && next.high == high ? next.value : low;
  });

  ASSERT_TRUE(beginLevel());

  ASSERT_GE(intDraws.size(), script.size());
  for (size_t i = 0; i < script.size(); ++i) {
    SCOPED_TRACE("draw " + std::to_string(i + 1));
    EXPECT_EQ(intDraws[i].low, script[i].low);
    EXPECT_EQ(intDraws[i].high, script[i].high);
  }
  EXPECT_EQ(g.musicChoice, 2);
  EXPECT_EQ(headless.audio->songPath(g.song), "music/QT_XEWAY.IT");
  EXPECT_EQ(g.bgRed, 10);
  EXPECT_EQ(g.bgGreen, 20);
  EXPECT_EQ(g.bgBlue, 30);
  EXPECT_EQ(g.brickNumber1, 4);
  EXPECT_EQ(g.brickNumber2, 7);
  EXPECT_EQ(g.brickNumber3, 9);
  EXPECT_EQ(g.brickNumber4, 2);
}

}  // namespace
}  // namespace bf::test
