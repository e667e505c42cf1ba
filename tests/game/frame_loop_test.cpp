// One frame of the loop on the headless services: the order of its drawing
// and the states it draws with, the paddle limits, pause, lives, game over,
// the warp drop and the end of a level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/particle.h"
#include "game/frame_loop.h"
#include "game/start_up.h"
#include "game_fixture.h"
#include "platform/platform.h"

namespace bf::test {
namespace {

// Starts level 1, then replaces its drawn bricks with a fixed pair, so the tests can state exact
// draw counts and brick counts.
class FrameLoopTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    startFirstLevel();
    // A small known field: one plain brick and one hard brick.
    g.brickGrid = {};
    g.brickGrid[3][4] = 1;
    // A hard brick is drawn with unbreakableImage and is not counted in bricksLeft. With this
    // field the count is 1, and taking away the brick at [3][4] is enough to clear the level.
    g.brickGrid[5][4] = 30;
    // Drops what the level start drew, so the log holds only the frames a test runs.
    headless.display->clear();
  }
  GameState& g = game();
};

int capsuleCount() {
  int count = 0;
  for (ListEnumerator<CapsuleBase> entries = game().capsuleList.enumerator(); entries.hasNext();)
    count += entries.nextObject() != nullptr;
  return count;
}

// Keeps the order but drops the other kinds of draw call, so tests can index the result. Flips
// stay in: a whole frame read from calls() ends with one, while lastFrame() comes without it.
std::vector<DrawCall> imagesAndTexts(const std::vector<DrawCall>& calls) {
  std::vector<DrawCall> kept;
  for (const DrawCall& c : calls)
    if (c.kind == DrawCall::Kind::Image || c.kind == DrawCall::Kind::Text || c.kind == DrawCall::Kind::Flip)
      kept.push_back(c);
  return kept;
}

// The 13 kept calls are the background (0), two shadows (1, 2), two bricks (3, 4), score (5), ball
// icon (6), lives, level and force (7 to 9), paddle (10), ball (11) and the flip (12). A new
// picture or text in the frame shifts every index after it.
TEST_F(FrameLoopTest, PlayingFrameDrawsBackgroundFieldHudPaddleAndBallInOrder) {
  // A half-faded scene shows which parts follow sceneAlpha: the background and the hard brick are
  // expected at 0.5, the shadow at half of that, 0.25.
  g.sceneAlpha = 0.5f;
  g.force = 4.5f;
  headless.input->setPointer(200, 240);

  ASSERT_TRUE(runFrame());
  const std::vector<DrawCall> calls = imagesAndTexts(headless.display->calls());
  ASSERT_EQ(calls.size(), 13u);

  const DrawCall& background = calls[0];
  EXPECT_EQ(background.image, g.backgroundImage);
  EXPECT_FLOAT_EQ(background.x, 320.0f);
  EXPECT_EQ(background.state.red, g.bgRed);
  EXPECT_EQ(background.state.green, g.bgGreen);
  EXPECT_EQ(background.state.blue, g.bgBlue);
  EXPECT_EQ(background.state.blend, kBlendAlpha);
  EXPECT_FLOAT_EQ(background.state.alpha, 0.5f);

  // Shadows first, then the bricks.
  EXPECT_EQ(calls[1].image, g.brickImage1);
  EXPECT_EQ(calls[1].state.red, 0);
  EXPECT_FLOAT_EQ(calls[1].state.alpha, 0.25f);
  EXPECT_EQ(calls[2].state.red, 0);
  EXPECT_EQ(calls[3].image, g.brickImage1);
  EXPECT_EQ(calls[3].state.red, 255);
  EXPECT_EQ(calls[4].image, g.unbreakableImage);
  EXPECT_FLOAT_EQ(calls[4].state.alpha, 0.5f);

  struct Text {
    const char* text;
    float x, y, alpha;
  };
  const Text texts[] = {{"Score: 0", 3, 1, 0.5f}, {"x 3", 20, 14, 0.5f},
                        {"Level: 1", 572, 1, 0.5f}, {"Force: 4", 572, 14, 0.5f}};
  // Index 6 is left out because the ball icon is drawn between the score and the lives.
  const size_t textAt[] = {5, 7, 8, 9};
  for (int i = 0; i < 4; ++i) {
    const DrawCall& c = calls[textAt[i]];
    EXPECT_EQ(c.kind, DrawCall::Kind::Text);
    EXPECT_EQ(c.text, texts[i].text);
    EXPECT_FLOAT_EQ(c.x, texts[i].x);
    EXPECT_FLOAT_EQ(c.y, texts[i].y);
    EXPECT_FLOAT_EQ(c.state.alpha, texts[i].alpha) << texts[i].text;
    EXPECT_EQ(c.state.red, 255);
  }
  // The ball icon beside the lives.
  EXPECT_EQ(calls[6].image, g.ballImage);
  EXPECT_FLOAT_EQ(calls[6].x, 9.0f);
  EXPECT_FLOAT_EQ(calls[6].y, 22.0f);

  const DrawCall& paddle = calls[10];
  EXPECT_EQ(paddle.image, g.paddleImage);
  EXPECT_FLOAT_EQ(paddle.x, 200.0f);
  EXPECT_FLOAT_EQ(paddle.y, 473.0f);
  EXPECT_FLOAT_EQ(paddle.state.scaleX, 1.3f);
  EXPECT_FLOAT_EQ(paddle.state.scaleY, 1.0f);
  EXPECT_FLOAT_EQ(paddle.state.alpha, 0.5f);

  // The serve ball rests on the paddle, drawn at scale 1.
  const DrawCall& ball = calls[11];
  EXPECT_EQ(ball.image, g.ballImage);
  EXPECT_FLOAT_EQ(ball.x, 200.0f);
  EXPECT_FLOAT_EQ(ball.y, 462.0f);
  EXPECT_FLOAT_EQ(ball.state.scaleX, 1.0f);

  EXPECT_EQ(headless.display->calls().back().kind, DrawCall::Kind::Flip);
  // The frame has to hand back a neutral draw state; otherwise the fade or rotation of its last
  // drawing would carry over into whatever is drawn next.
  const DrawState& after = currentDrawState();
  EXPECT_FLOAT_EQ(after.alpha, 1.0f);
  EXPECT_FLOAT_EQ(after.rotation, 0.0f);
  EXPECT_EQ(after.green, 255);
  // The force grows by 0.01 in a playing frame. The text above showed 4 for 4.5, so the display
  // cuts the fraction off and does not round.
  EXPECT_FLOAT_EQ(g.force, 4.51f);
  EXPECT_EQ(g.bricksLeft, 1);
}

TEST_F(FrameLoopTest, FadedPaddleMagnetPictureAndTwoDigitLevel) {
  g.deathActive = 1;
  g.magnetActive = 1;
  g.level = 10;
  g.force = 0.99f;
  ASSERT_TRUE(runFrame());
  const std::vector<DrawCall> calls = imagesAndTexts(headless.display->calls());
  ASSERT_EQ(calls.size(), 13u);
  EXPECT_EQ(calls[8].text, "Level: 10");
  // One more digit moves the text 8 pixels to the left, from 572 to 564.
  EXPECT_FLOAT_EQ(calls[8].x, 564.0f);
  EXPECT_EQ(calls[9].text, "Force: 0");
  // The force line fades with the force itself: 0.99 / 9 = 0.11, just as 4.5 / 9 gives 0.5 in the
  // playing-frame test.
  EXPECT_FLOAT_EQ(calls[9].state.alpha, 0.11f);
  EXPECT_EQ(calls[10].image, g.rpaddleImage);
  EXPECT_FLOAT_EQ(calls[10].state.alpha, 0.3f);
}

struct PaddleLimit {
  float scale;
  int left, right;
};

class PaddleLimitTest : public FrameLoopTest, public ::testing::WithParamInterface<PaddleLimit> {};

// Calls movePaddle directly, without a frame. A pointer past a limit is moved back to it and its y
// goes from 100 to 240, so a y still at 100 in the last case proves that the pointer was not
// touched.
TEST_P(PaddleLimitTest, PaddleStaysWithinItsLimitsAndThePointerIsPulledBack) {
  const PaddleLimit& p = GetParam();
  g.paddleScale = p.scale;

  headless.input->setPointer(0, 100);
  movePaddle();
  EXPECT_EQ(g.paddleX, p.left);
  EXPECT_EQ(mouseX(), p.left);
  EXPECT_EQ(mouseY(), 240);

  headless.input->setPointer(639, 100);
  movePaddle();
  EXPECT_EQ(g.paddleX, p.right);
  EXPECT_EQ(mouseX(), p.right);
  EXPECT_EQ(mouseY(), 240);

  // Inside the limits the pointer is left where it is.
  headless.input->setPointer(p.left + 1, 100);
  movePaddle();
  EXPECT_EQ(g.paddleX, p.left + 1);
  EXPECT_EQ(mouseY(), 100);
}

// The limits are half the scaled paddle width from each side of the 640-pixel screen, fractions
// dropped. The test picture is 104 wide: at 1.3 the half is 67.6, giving 67 and 640 - 67.6 =
// 572.4, so 572. At 1.9 the half is 98.8, giving 98 and 541. Another picture width in the test
// folder would change these numbers.
INSTANTIATE_TEST_SUITE_P(Scales, PaddleLimitTest,
                         ::testing::Values(PaddleLimit{1.3f, 67, 572}, PaddleLimit{1.9f, 98, 541},
                                           PaddleLimit{0.7f, 36, 603}));

TEST_F(FrameLoopTest, PauseFreezesEverythingUntilToggledBack) {
  headless.input->setPointer(150, 240);
  ASSERT_TRUE(runFrame());
  headless.clock->advance(500);
  // Taken while the clock already shows some play, so the later comparison would notice a restart
  // to zero as well as time counted during the pause.
  const int warpBefore = g.warpStopwatch.ms();

  // The Pause key and the middle button in one frame toggle once.
  headless.input->pressKey(kKeyPause);
  headless.input->click(kMouseMiddle);
  headless.input->click(kMouseLeft);
  headless.display->clear();
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.paused, 1);
  ASSERT_NE(headless.audio->song(g.song), nullptr);
  EXPECT_TRUE(headless.audio->song(g.song)->paused);
  EXPECT_EQ(g.warpStopwatch.running, 0);
  EXPECT_EQ(g.ballEffectStopwatch.running, 0);
  EXPECT_EQ(mouseHit(kMouseLeft), 0);  // flushed
  // The playing frame was shown first; the toggle then shows "P a u s e" and,
  // out of the way in the corner, the game's seed on its plate (edge and face).
  std::vector<DrawCall> calls = imagesAndTexts(headless.display->lastFrame());
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].text, "P a u s e");
  EXPECT_FLOAT_EQ(calls[0].x, 283.0f);
  EXPECT_FLOAT_EQ(calls[0].y, 280.0f);
  EXPECT_EQ(calls[1].image, g.backgroundImage);
  EXPECT_EQ(calls[2].image, g.backgroundImage);
  EXPECT_EQ(calls[3].text, "Seed " + std::to_string(g.seed));
  EXPECT_FLOAT_EQ(calls[3].y, 464.0f);
  // The count includes the frame shown before clear(), so clearing the log does not reset it.
  EXPECT_EQ(headless.display->flips(), 3);  // two playing frames and the toggle

  // Paused frames draw nothing, hold the pointer at the paddle and stop the clocks.
  headless.input->setPointer(600, 30);
  headless.display->clear();
  headless.clock->advance(5000);
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(headless.display->calls().empty());
  EXPECT_EQ(mouseX(), 150);
  EXPECT_EQ(mouseY(), 240);
  EXPECT_EQ(g.warpStopwatch.ms(), warpBefore);

  headless.input->click(kMouseMiddle);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.paused, 0);
  EXPECT_FALSE(headless.audio->song(g.song)->paused);
  EXPECT_EQ(g.warpStopwatch.running, 1);
  EXPECT_EQ(g.rotatingStopwatch.running, 1);
}

// runFrame returns false both for Escape and for a cleared level; levelCleared is what tells the
// two apart, here 0.
TEST_F(FrameLoopTest, EscapeEndsTheLoopInAPausedFrameToo) {
  headless.input->pressKey(kKeyPause);
  ASSERT_TRUE(runFrame());
  ASSERT_EQ(g.paused, 1);
  headless.input->pressKey(kKeyEscape);
  EXPECT_FALSE(runFrame());
  EXPECT_EQ(g.levelCleared, 0);
}

// With both reasons to stop in one frame, clearing the level wins over Escape.
TEST_F(FrameLoopTest, EmptyFieldClearsTheLevelEvenWithEscape) {
  g.brickGrid[3][4] = 0;
  headless.input->pressKey(kKeyEscape);
  EXPECT_FALSE(runFrame());
  EXPECT_EQ(g.levelCleared, 1);
}

TEST_F(FrameLoopTest, LostLastBallCostsALifeAndEndsEffectsButKeepsParticles) {
  g.ballList.clear();
  // An empty list with a zero count stands for the last ball having just left the field; both are
  // set so that they agree.
  g.ballCount = 0;
  g.greenBallActive = 1;
  g.invisibleActive = 1;
  g.paddleScale = 1.9f;
  g.force = 2.0f;
  g.brickAngle[3][4] = 33.0f;
  Particle::create(100, 100, 1, 0);
  Capsule::create(100, 100, 3);
  // Puts three seconds on the warp timer, so a reading under 100 ms afterwards can only come from
  // a restart. It also stays below the ten seconds at which a warp capsule would drop into the
  // list expected to be empty.
  headless.clock->advance(3000);

  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.lives, 2);
  EXPECT_EQ(g.greenBallActive, 0);
  // Not every effect ends with the life: the invisible effect, the brick angles and the particles
  // stay, while the green ball, the paddle size and the falling capsules are reset.
  EXPECT_EQ(g.invisibleActive, 1);
  EXPECT_FLOAT_EQ(g.paddleScale, 1.3f);
  EXPECT_FLOAT_EQ(g.force, 9.0f);
  EXPECT_LT(g.warpStopwatch.ms(), 100);  // restarted in this frame
  EXPECT_EQ(g.brickAngle[3][4], 33.0f);
  EXPECT_FALSE(g.particleList.empty());
  EXPECT_TRUE(g.capsuleList.empty());
  EXPECT_EQ(g.ballCount, 1);
  auto ball = std::dynamic_pointer_cast<Ball>(g.ballList.enumerator().nextObject());
  ASSERT_TRUE(ball);
  EXPECT_EQ(ball->serving, 1);
  EXPECT_FLOAT_EQ(ball->angle, 45.0f);
  EXPECT_EQ(mouseX(), 320);
}

TEST_F(FrameLoopTest, LastLifeLostWithAnEmptyFieldShowsGameOverUntilEscape) {
  g.lives = 1;
  g.ballList.clear();
  g.ballCount = 0;
  g.brickGrid = {};

  // The field is empty in the frame that takes the last life: no level is cleared.
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.lives, 0);
  EXPECT_EQ(g.levelCleared, 0);
  // Nothing is drawn after the last flip, so the whole game-over screen has already been shown
  // when the frame returns.
  std::vector<DrawCall> calls = headless.display->callsSinceFlip();
  EXPECT_TRUE(calls.empty());
  calls = imagesAndTexts(headless.display->lastFrame());
  // The game's own screen, then what we add under it: the final score and
  // level, and here (no score table kept) the play-again hint and the seed
  // on its plate.
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[3].text, "Score " + std::to_string(g.score) + "   Level 1");
  EXPECT_EQ(calls[4].text, "Click or press Enter to play again");
  EXPECT_EQ(calls[7].text, "Seed " + std::to_string(g.seed));
  EXPECT_EQ(calls[0].image, g.backgroundImage);
  EXPECT_EQ(calls[0].state.red, g.bgRed);
  EXPECT_EQ(calls[1].text, "Game Over ");
  EXPECT_FLOAT_EQ(calls[1].x, 278.0f);
  EXPECT_EQ(calls[2].text, "Press ESC To End ");
  EXPECT_FLOAT_EQ(calls[2].x, 250.0f);
  EXPECT_FLOAT_EQ(calls[2].y, 260.0f);

  // Game-over frames go on, shown every frame, until Escape.
  const int flips = headless.display->flips();
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(headless.display->flips(), flips + 1);
  headless.input->pressKey(kKeyEscape);
  EXPECT_FALSE(runFrame());
  EXPECT_EQ(g.levelCleared, 0);
}

// One brick is left, under the limit of ten, and 10001 ms is just past the interval. The capsule
// is still at height 32 when the frame ends, and its x stays at least 64 pixels from either side
// of the 640-pixel screen.
TEST_F(FrameLoopTest, WarpCapsuleFallsEveryTenSecondsOnceFewBricksAreLeft) {
  headless.clock->advance(10001);
  ASSERT_TRUE(runFrame());
  ASSERT_FALSE(g.capsuleList.empty());
  auto capsule = std::dynamic_pointer_cast<Capsule>(g.capsuleList.enumerator().nextObject());
  ASSERT_TRUE(capsule);
  EXPECT_EQ(capsule->kind, kCapsuleWarpLevel);
  EXPECT_FLOAT_EQ(capsule->y, 32.0f);
  EXPECT_GE(capsule->x, 64.0f);
  EXPECT_LE(capsule->x, 576.0f);
  EXPECT_GE(capsule->fallSpeed, 0.4f);
  EXPECT_LT(capsule->fallSpeed, 0.8f);
  EXPECT_LT(g.warpStopwatch.ms(), 100);
}

// With no lives the loop takes its game-over path from the first frame. The timer still drops a
// capsule there, but 30 more frames neither move it from 32 nor draw it.
TEST_F(FrameLoopTest, WarpCapsulesKeepDroppingOnTheGameOverScreenUnseenAndUnmoved) {
  g.lives = 0;
  g.bricksLeft = 3;
  headless.clock->advance(10001);
  ASSERT_TRUE(runFrame());
  ASSERT_FALSE(g.capsuleList.empty());
  auto capsule = std::dynamic_pointer_cast<Capsule>(g.capsuleList.enumerator().nextObject());
  ASSERT_TRUE(capsule);
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(runFrame());
  EXPECT_FLOAT_EQ(capsule->y, 32.0f);
  for (const DrawCall& c : headless.display->calls()) EXPECT_NE(c.image, g.warpLevelImage);
}

TEST_F(FrameLoopTest, WarpTimerRestartedInThePausingFrameCountsPlayNotPause) {
  // The drop comes due in the very frame that pauses the game: the fresh timer
  // stands still through the pause and runs again with the others afterwards.
  headless.clock->advance(10001);
  headless.input->pressKey(kKeyPause);
  ASSERT_TRUE(runFrame());
  ASSERT_EQ(g.paused, 1);
  EXPECT_EQ(capsuleCount(), 1);
  EXPECT_EQ(g.warpStopwatch.running, 0);

  // Twice the drop interval passes while paused, so a timer left running would raise the count to
  // 2 in the next frame.
  headless.clock->advance(20000);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(capsuleCount(), 1) << "a long pause drops nothing";

  headless.input->pressKey(kKeyPause);
  ASSERT_TRUE(runFrame());
  ASSERT_EQ(g.paused, 0);
  EXPECT_EQ(g.warpStopwatch.running, 1);
  headless.clock->advance(10001);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(capsuleCount(), 2) << "ten seconds of play drop the next one";
}

TEST_F(FrameLoopTest, NoWarpCapsuleWhileMoreThanTenBricksAreLeft) {
  // Eleven bricks and the plain one from the set-up make 12; the hard brick is not counted. The
  // clock then runs for two full intervals, so only the brick count can hold the capsule back.
  for (int x = 0; x < 11; ++x) g.brickGrid[x][6] = 2;
  headless.clock->advance(20000);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.bricksLeft, 12);
  EXPECT_TRUE(g.capsuleList.empty());
}

TEST_F(FrameLoopTest, EffectTimersEndEffectsAfterTheirTime) {
  g.explosiveBallActive = 1;
  g.ballSpeedFactor = 1.75f;  // 8 s
  g.rotatingActive = 1;
  g.deathActive = 1;
  // Just past eight seconds: the explosive ball and the death effect are over, while rotation
  // lasts longer and is still on.
  headless.clock->advance(8001);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(g.explosiveBallActive, 0);
  EXPECT_EQ(g.rotatingActive, 1);
  EXPECT_EQ(g.deathActive, 0);
  // The angles turned during the frame stay.
  EXPECT_NE(g.brickAngle[0][0], 0.0f);
  // Turning reaches column 0 but stops short of column 20, although the angle grid has that
  // column.
  EXPECT_EQ(g.brickAngle[20][0], 0.0f);
}

TEST_F(FrameLoopTest, LevelResetEmptiesFieldListsAndEffectsAndTheNextLevelFollows) {
  const int score = g.score = 1234;
  g.lives = 2;
  g.invisibleActive = 1;
  g.paused = 1;
  // A cell at a high index in both directions, so a reset that covered only the turning part of
  // the grid would leave it behind.
  g.brickAngle[20][20] = 5.0f;
  Particle::create(1, 1, 1, 0);
  Capsule::create(1, 1, 1);
  g.patternGrid[1][1] = 4;

  resetLevel();
  EXPECT_EQ(g.brickGrid, BrickGrid{});
  EXPECT_EQ(g.brickAngle, AngleGrid{});
  // The pattern grid is the exception: resetLevel leaves it as it was.
  EXPECT_EQ(g.patternGrid[1][1], 4);
  EXPECT_TRUE(g.particleList.empty() && g.capsuleList.empty() && g.ballList.empty());
  EXPECT_EQ(g.ballCount, 0);

  ASSERT_TRUE(beginLevel());
  EXPECT_EQ(g.level, 2);
  EXPECT_EQ(g.score, score);
  EXPECT_EQ(g.lives, 2);
  // Checked only after beginLevel, so the test requires effects and pause to be off once the next
  // level starts, not straight after resetLevel. Score and lives carry over.
  EXPECT_EQ(g.invisibleActive, 0);
  EXPECT_EQ(g.paused, 0);
  EXPECT_EQ(g.ballCount, 1);
}

}  // namespace
}  // namespace bf::test
