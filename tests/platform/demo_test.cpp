// The demo's services: only Escape reaches the game, a click or another key is
// a takeover, and every shown frame carries "DEMO".
#include <gtest/gtest.h>

#include "platform/demo.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

namespace bf {
namespace {

TEST(DemoInput, OnlyEscapeReachesTheGameAndClicksOrKeysTakeOver) {
  auto real = std::make_shared<ScriptedInput>();
  DemoInput demo(real);
  EXPECT_FALSE(demo.takeover());

  // The pause press is hidden from the game, so `keyHit` gives 0, yet it still counts as a
  // takeover.
  real->pressKey(kKeyPause);
  EXPECT_EQ(demo.keyHit(kKeyPause), 0);
  EXPECT_TRUE(demo.takeover());
  // Asking uses the takeover up: the call above returned true, and with no new input this one is
  // false.
  EXPECT_FALSE(demo.takeover());

  real->click(kMouseRight);
  EXPECT_EQ(demo.mouseHit(kMouseRight), 0);
  EXPECT_TRUE(demo.takeover());

  // Asking about a takeover first must not swallow Escape: the press is still there for the game
  // afterwards.
  real->pressKey(kKeyEscape);
  EXPECT_FALSE(demo.takeover());
  EXPECT_EQ(demo.keyHit(kKeyEscape), 1);

  demo.moveMouse(10, 10);
  EXPECT_EQ(real->moveMouseCalls(), 0);
}

TEST(DemoDisplay, WritesDemoInTheCornerBeforeEachFlip) {
  auto recorder = std::make_shared<RecordingDisplay>();
  DemoDisplay demo(recorder);
  demo.setViewport(Viewport{10, 10, 100, 100});
  demo.flip();
  const std::vector<DrawCall>& calls = recorder->calls();
  ASSERT_GE(calls.size(), 3u);
  const DrawCall& text = calls[calls.size() - 2];
  EXPECT_EQ(text.kind, DrawCall::Kind::Text);
  EXPECT_EQ(text.text, "DEMO  \xc2\xb7  click to play");
  EXPECT_LT(text.x, 40);
  // The viewport set above is only 100 high, so a y past 400 shows that the label's place doesn't
  // follow the game's viewport.
  EXPECT_GT(text.y, 400);
  EXPECT_EQ(text.state.alpha, 1.0f);
  EXPECT_EQ(calls.back().kind, DrawCall::Kind::Flip);
}

}  // namespace
}  // namespace bf
