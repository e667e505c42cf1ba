// Leaving the window pauses the game like the Pause key and never resumes it.
#include <gtest/gtest.h>

#include "game/frame_loop.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

// Each test begins on level 1 in play, so a pause seen later comes from the test's own input.
class FocusPauseTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    startFirstLevel();
  }
};

// The rows share one running game, so each starts in the pause state the row before left;
// reordering them changes what is tested.
TEST_F(FocusPauseTest, LeavingPausesAndComingBackStaysPausedUntilThePlayerResumes) {
  struct Step {
    bool leave;
    bool pauseKey;
    int pausedAfter;
    const char* what;
  };
  const Step steps[] = {
      {false, false, 0, "playing"},
      {true, false, 1, "focus lost: paused, like the Pause key"},
      {false, false, 1, "back: still paused"},
      {true, false, 1, "lost again while paused: stays paused"},
      {false, true, 0, "the player resumes"},
      {true, true, 1, "a Pause press in the frame focus is lost: paused once"},
      {true, true, 1, "paused, lost and pressed together: stays paused"},
  };
  GameState& g = game();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Both inputs wait for the same frame, so row six must go from 0 to 1 and not be toggled back
    // to 0.
    if (step.leave) headless.input->loseFocus();
    if (step.pauseKey) headless.input->pressKey(kKeyPause);
    ASSERT_TRUE(runFrame());
    EXPECT_EQ(g.paused, step.pausedAfter);
    EXPECT_EQ(headless.audio->song(g.song)->paused, step.pausedAfter == 1);
    EXPECT_EQ(g.warpStopwatch.running, step.pausedAfter == 1 ? 0 : 1);
  }
}

TEST_F(FocusPauseTest, ThePausingFrameShowsPauseAndSwallowsTheClick) {
  headless.input->loseFocus();
  headless.input->click(kMouseLeft);
  ASSERT_TRUE(runFrame());
  const std::vector<DrawCall> last = headless.display->lastFrame();
  ASSERT_FALSE(last.empty());
  // "P a u s e", then the seed line on its plate.
  ASSERT_GE(last.size(), 4u);
  // Counted from the end: the text, the plate's edge and face, then the seed line.
  EXPECT_EQ(last[last.size() - 4].text, "P a u s e");
  // The click came before the frame, so zero means the pausing frame used it up.
  EXPECT_EQ(headless.input->mouseHit(kMouseLeft), 0);
}

}  // namespace
}  // namespace bf::test
