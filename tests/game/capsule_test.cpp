// Capsules: what catching each kind changes and the sound it plays, with the
// limits; the random capsule; the fall-down column; the catch test's edges
// (death effect, the last update below the screen); capsules dropped during
// the capsule pass; and the balls the multi-ball and 8-ball capsules add.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "entities/ball.h"
#include "entities/capsule.h"
#include "entities/capsule_effects.h"
#include "entities/particle.h"
#include "game/frame_loop.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "platform/random.h"

namespace bf::test {
namespace {

// Places capsules where the paddle catches them, runs the capsule pass Capsule::updateAll, and
// reads the outcome from the shared game state, the sound log and the object lists. Each
// table-driven test resets that state, applies the row's own changes, creates the capsule and only
// then clears the sounds, so the log holds nothing but the catch. Random draws are steered either
// by a script or by a chosen seed, and both must be in place before the pass starts. The later
// tests check how capsules, bricks and balls affect each other inside one pass or one whole frame.
class CapsuleTest : public PlayfieldTest {
 protected:
  void SetUp() override {
    PlayfieldTest::SetUp();
    // The paddle starts midway between its limits of 0.7 and 1.9, so one grow (to 1.6) or one
    // shrink (to 1.0) shows its full step of 0.3 without being cut.
    g.paddleScale = 1.3f;
    g.ballSpeedFactor = 1.0f;
    g.sceneAlpha = 1.0f;
    // Any count above zero will do. It lets warp_level's change to 0 be seen.
    g.bricksLeft = 30;
  }
  // Every variable a catch may change back to its value in a level's play.
  void freshRow() {
    // This must cover whatever a row's setup or its catch can change, or one row's effect leaks
    // into the next. A new row that touches another variable needs that variable added here.
    g.score = 0;
    g.lives = 3;
    g.greenBallActive = g.explosiveBallActive = g.magnetActive = 0;
    g.rotatingActive = g.deathActive = g.invisibleActive = 0;
    g.speedSteps = 0;
    g.ballSpeedFactor = 1.0f;
    g.paddleScale = 1.3f;
    g.sceneAlpha = 1.0f;
    g.bricksLeft = 30;
    g.brickGrid = {};
    g.capsuleList.clear();
    g.ballList.clear();
    g.particleList.clear();
    // The count is a variable of its own, not the list's size, so emptying ballList does not lower
    // it. The two have to be reset together.
    g.ballCount = 0;
  }
  // A capsule touching the paddle: caught in its next update.
  std::shared_ptr<Capsule> atPaddle(int kind) { return Capsule::create(320.0f, 470.0f, kind); }
  // Seeds the generator so that the next randomReal(1, 17) falls in [value, value + 1).
  void nextRandomKindIs(int value) {
    // Tries seeds on a private generator until its first draw truncates to the wanted kind, then
    // gives that seed to the game's generator. For value 13 a first draw of 13.4 fits and 14.0
    // does not. No other draw may come between this call and the catch, because it would use up
    // the matching number.
    for (int64_t seed = 1; seed < 100000; ++seed) {
      Pcg32 probe;
      probe.seed(seed);
      if (int(probe.nextReal(1.0f, 17.0f)) == value) {
        seedRandom(seed);
        return;
      }
    }
    // A fatal failure here leaves only this helper. The calling test runs on with an unsuitable
    // seed, so later mismatches in the same row may follow from this one.
    FAIL() << "no seed draws " << value;
  }
  std::vector<std::shared_ptr<Ball>> balls() const { return objectsOf<Ball>(g.ballList); }
};

struct Catch {
  const char* name;
  int kind;
  // Runs after the reset and before the capsule exists, so it can override any starting value.
  std::function<void(GameState&)> before;
  std::vector<std::string> sounds;
  int points;  // including the catch's 200
  std::function<void(GameState&)> check;
};

TEST_F(CapsuleTest, EachKindsCatchSoundAndEffectWithItsLimits) {
  using S = std::vector<std::string>;
  const S power{"pw"}, broken{"broken"};
  auto nothing = [](GameState&) {};
  // Rows for a limit start at or near it. Where a catch must change nothing, the check compares
  // both the value and its step count with the starting ones.
  const std::vector<Catch> catches = {
      {"green_ball switches the explosive ball off", kCapsuleGreenBall,
       [](GameState& g) { g.explosiveBallActive = 1; }, power, 200,
       [](GameState& g) {
         EXPECT_EQ(g.greenBallActive, 1);
         EXPECT_EQ(g.explosiveBallActive, 0);
         // The clock moved on 5 s before the catch and stands still during it, so a reading of 0
         // shows that the catch restarted the stopwatch.
         EXPECT_EQ(g.ballEffectStopwatch.ms(), 0);
       }},
      {"exp_ball switches the green ball off", kCapsuleExpBall,
       [](GameState& g) { g.greenBallActive = 1; }, power, 200,
       [](GameState& g) {
         EXPECT_EQ(g.explosiveBallActive, 1);
         EXPECT_EQ(g.greenBallActive, 0);
         EXPECT_EQ(g.ballEffectStopwatch.ms(), 0);
       }},
      {"invisible", kCapsuleInvisible, nothing, broken, 200,
       [](GameState& g) { EXPECT_EQ(g.invisibleActive, 1); }},
      {"invisible, once the effect is on, is a green_ball", kCapsuleInvisible,
       [](GameState& g) { g.invisibleActive = 1; }, power, 200,
       [](GameState& g) {
         // A second invisible capsule acts as a green_ball and leaves the first effect running,
         // hence the power sound instead of the broken one.
         EXPECT_EQ(g.greenBallActive, 1);
         EXPECT_EQ(g.invisibleActive, 1);
       }},
      {"slow_ball", kCapsuleSlowBall, nothing, power, 200,
       [](GameState& g) {
         // Slowing takes off 0.15 and counts one step down, while speeding up adds 0.25 and counts
         // one step up. The limits are -2 and 3 steps.
         EXPECT_FLOAT_EQ(g.ballSpeedFactor, 0.85f);
         EXPECT_EQ(g.speedSteps, -1);
       }},
      {"slow_ball at -2 steps", kCapsuleSlowBall,
       [](GameState& g) {
         g.speedSteps = -2;
         g.ballSpeedFactor = 0.7f;
       },
       power, 200,
       [](GameState& g) {
         EXPECT_FLOAT_EQ(g.ballSpeedFactor, 0.7f);
         EXPECT_EQ(g.speedSteps, -2);
       }},
      {"fast_ball", kCapsuleFastBall, nothing, power, 200,
       [](GameState& g) {
         EXPECT_FLOAT_EQ(g.ballSpeedFactor, 1.25f);
         EXPECT_EQ(g.speedSteps, 1);
       }},
      {"fast_ball at 3 steps", kCapsuleFastBall,
       [](GameState& g) {
         g.speedSteps = 3;
         g.ballSpeedFactor = 1.75f;
       },
       power, 200,
       [](GameState& g) {
         EXPECT_FLOAT_EQ(g.ballSpeedFactor, 1.75f);
         EXPECT_EQ(g.speedSteps, 3);
       }},
      {"extra_life", kCapsuleExtraLife, nothing, power, 200,
       [](GameState& g) { EXPECT_EQ(g.lives, 4); }},
      {"extra_life at 99", kCapsuleExtraLife, [](GameState& g) { g.lives = 99; }, power, 200,
       [](GameState& g) { EXPECT_EQ(g.lives, 99); }},
      {"fall_down", kCapsuleFallDown, [](GameState& g) { g.brickGrid[4][3] = 30; }, broken, 200,
       [](GameState& g) { EXPECT_EQ(g.brickGrid[4][3], 0); }},
      {"magnet", kCapsuleMagnet, nothing, power, 200,
       [](GameState& g) { EXPECT_EQ(g.magnetActive, 1); }},
      {"grow_pad", kCapsuleGrowPad, nothing, power, 200,
       [](GameState& g) { EXPECT_FLOAT_EQ(g.paddleScale, 1.6f); }},
      {"grow_pad cut to 1.9", kCapsuleGrowPad, [](GameState& g) { g.paddleScale = 1.8f; }, power,
       200, [](GameState& g) { EXPECT_FLOAT_EQ(g.paddleScale, 1.9f); }},
      {"grow_pad at 1.9", kCapsuleGrowPad, [](GameState& g) { g.paddleScale = 1.9f; }, power, 200,
       [](GameState& g) { EXPECT_FLOAT_EQ(g.paddleScale, 1.9f); }},
      {"shrink_pad turns the magnet off", kCapsuleShrinkPad,
       [](GameState& g) { g.magnetActive = 1; }, power, 200,
       [](GameState& g) {
         // Shrinking takes 0.3 off the scale, here from 1.3 to 1.0.
         EXPECT_FLOAT_EQ(g.paddleScale, 1.0f);
         EXPECT_EQ(g.magnetActive, 0);
       }},
      {"shrink_pad at 0.7", kCapsuleShrinkPad,
       [](GameState& g) {
         g.paddleScale = 0.7f;
         g.magnetActive = 1;
       },
       power, 200,
       [](GameState& g) {
         // At the lower limit the size stays, but the magnet is still switched off. The two
         // effects do not depend on each other.
         EXPECT_FLOAT_EQ(g.paddleScale, 0.7f);
         EXPECT_EQ(g.magnetActive, 0);
       }},
      {"rotating", kCapsuleRotating, nothing, power, 200,
       [](GameState& g) {
         EXPECT_EQ(g.rotatingActive, 1);
         EXPECT_EQ(g.rotatingStopwatch.ms(), 0);
       }},
      {"multi_ball", kCapsuleMultiBall, nothing, broken, 200,
       [](GameState& g) { EXPECT_EQ(g.ballCount, 2); }},
      {"death", kCapsuleDeath, nothing, power, 200,
       [](GameState& g) {
         EXPECT_EQ(g.deathActive, 1);
         EXPECT_EQ(g.deathStopwatch.ms(), 0);
       }},
      {"score_up", kCapsuleScoreUp, nothing, power, 2000, nothing},
      {"8ball", kCapsuleEightBall, nothing, broken, 200,
       [](GameState& g) { EXPECT_EQ(g.ballCount, 7); }},
      {"mblur", kCapsuleMblur, nothing, power, 200,
       [](GameState& g) { EXPECT_FLOAT_EQ(g.sceneAlpha, 0.1f); }},
      {"warp_level", kCapsuleWarpLevel, nothing, power, 200,
       [](GameState& g) { EXPECT_EQ(g.bricksLeft, 0); }},
  };
  for (const Catch& c : catches) {
    SCOPED_TRACE(c.name);
    // A fresh playfield; the effect stopwatches have been running for 5 s more.
    freshRow();
    // Without this jump a stopwatch that the catch failed to restart could also read 0.
    headless.clock->advance(5000);
    c.before(g);
    // Draws bounded by 1 and at most 10 are capsule rolls, and 1 never drops anything. This keeps
    // capsuleList empty after a catch that clears or blows up bricks. Other draws still come from
    // the generator.
    scriptIntDraws([](int low, int high) {
      return low == 1 && high <= 10 ? 1 : gameRandom().nextInt(low, high);  // no drops
    });
    atPaddle(c.kind);
    headless.audio->clearPlays();

    Capsule::updateAll(g.capsuleList);

    EXPECT_TRUE(g.capsuleList.empty()) << "caught";
    EXPECT_EQ(soundsPlayed(), c.sounds);
    // The score is the total for the catch. For score_up that is 2000 in all, not 2000 on top of
    // the usual 200.
    EXPECT_EQ(g.score, c.points);
    c.check(g);
  }
}

TEST_F(CapsuleTest, InvisibleCatchIsHeardOnlyWhileTheEffectIsOff) {
  // Calling the effect directly bypasses the catch, which is where the power sound comes from. The
  // second call acts as a green_ball and is therefore silent here, though a real catch would be
  // heard.
  applyCapsule(kCapsuleInvisible);
  applyCapsule(kCapsuleInvisible);
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"broken"});
  EXPECT_EQ(g.invisibleActive, 1);
}

TEST_F(CapsuleTest, AlternatingSlowAndFastRaisesTheSpeedATenthAPair) {
  for (int pair = 0; pair < 2; ++pair) {
    applyCapsule(kCapsuleSlowBall);
    applyCapsule(kCapsuleFastBall);
  }
  // Each pair nets -0.15 + 0.25 = 0.1, so two pairs go from 1.0 to 1.2. The step count returns to
  // 0 every time, so the step limits do not stop this climb.
  EXPECT_NEAR(g.ballSpeedFactor, 1.2f, 1e-5);
  EXPECT_EQ(g.speedSteps, 0);
}

struct RandomDraw {
  const char* name;
  int drawn;
  int invisible;
  std::vector<std::string> sounds;
  int points;
  std::function<void(GameState&)> check;
};

TEST_F(CapsuleTest, RandomCapsuleActsAsTheKindItDraws) {
  // The drawn number is not always the kind applied. A 3 with invisible already on becomes
  // exp_ball, whereas a caught invisible capsule becomes green_ball, and a 13 is replaced by
  // green_ball.
  const std::vector<RandomDraw> draws = {
      {"3 while invisible is on: exp_ball", 3, 1, {"pw"}, 200,
       [](GameState& g) {
         EXPECT_EQ(g.explosiveBallActive, 1);
         EXPECT_EQ(g.greenBallActive, 0);
       }},
      {"3 while invisible is off: invisible", 3, 0, {"broken"}, 200,
       [](GameState& g) {
         EXPECT_EQ(g.invisibleActive, 1);
         EXPECT_EQ(g.explosiveBallActive, 0);
       }},
      {"13 never gives death: green_ball", 13, 0, {"pw"}, 200,
       [](GameState& g) {
         EXPECT_EQ(g.greenBallActive, 1);
         EXPECT_EQ(g.deathActive, 0);
       }},
      {"15: only the points", 15, 0, {}, 200, [](GameState&) {}},
      {"14: score_up", 14, 0, {"pw"}, 2000, [](GameState&) {}},
      {"16: 8ball", 16, 0, {"broken"}, 200, [](GameState& g) { EXPECT_EQ(g.ballCount, 7); }},
  };
  for (const RandomDraw& d : draws) {
    SCOPED_TRACE(d.name);
    freshRow();
    g.invisibleActive = d.invisible;
    atPaddle(kCapsuleRandom);
    // Seeding comes after the capsule is created, since creating one draws from the generator too
    // and would shift the sequence.
    nextRandomKindIs(d.drawn);
    headless.audio->clearPlays();

    Capsule::updateAll(g.capsuleList);

    EXPECT_TRUE(g.capsuleList.empty());
    EXPECT_EQ(soundsPlayed(), d.sounds);
    EXPECT_EQ(g.score, d.points);
    d.check(g);
    if (d.drawn == 15) {
      // The flags are 0 or 1, so a sum of 0 proves that none of the six effects started.
      EXPECT_EQ(g.greenBallActive + g.explosiveBallActive + g.magnetActive + g.deathActive +
                    g.rotatingActive + g.invisibleActive,
                0);
      EXPECT_EQ(g.lives, 3);
      EXPECT_FLOAT_EQ(g.paddleScale, 1.3f);
      EXPECT_FLOAT_EQ(g.ballSpeedFactor, 1.0f);
      EXPECT_EQ(g.ballCount, 0);
    }
  }
}

TEST_F(CapsuleTest, FallDownClearsTheLowestOfTheFullestColumnsAndSetsOffItsExplosiveBrick) {
  g.ballCount = 1;
  // Column 2 and column 5 both hold five bricks in rows 1..19.
  g.brickGrid[2][0] = 1;  // row 0 is neither counted nor cleared
  // Hidden bricks count towards a column's total like visible ones. Column 2 reaches five with
  // rows 3, 5, 6, 10 and 19.
  g.brickGrid[2][3] = kBrickHidden;
  g.brickAngle[2][3] = 12.9f;
  g.brickGrid[2][5] = kBrickExplosive;
  g.brickGrid[2][6] = 2;  // destroyed by the explosion first, then skipped
  g.brickGrid[2][10] = 30;
  g.brickAngle[2][10] = -20.5f;
  g.brickGrid[2][19] = 1;  // counted, not cleared
  for (int row = 1; row <= 5; ++row) g.brickGrid[5][row] = 1;
  // Neighbours of the explosive brick.
  g.brickGrid[3][5] = 1;
  g.brickGrid[3][4] = 8;
  g.brickGrid[1][6] = 4;
  atPaddle(kCapsuleFallDown);
  // With one ball and no ball effect a capsule roll is drawn from 1 to 4, and only a 3 drops a
  // capsule.
  scriptIntDraws([](int low, int high) {
    return low == 1 && high == 4 ? 1 : gameRandom().nextInt(low, high);  // no drops
  });
  headless.audio->clearPlays();

  Capsule::updateAll(g.capsuleList);

  // Both columns hold five bricks, and the tie goes to the one with the lower index.
  EXPECT_EQ(g.fallBestColumn, 2);
  EXPECT_EQ(g.fallBestCount, 5);
  for (int row = 1; row <= 18; ++row) EXPECT_EQ(g.brickGrid[2][row], 0) << "row " << row;
  EXPECT_EQ(g.brickGrid[2][0], 1);
  EXPECT_EQ(g.brickGrid[2][19], 1);
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(g.brickGrid[5][row], 1);
  EXPECT_EQ(g.brickGrid[3][5], 0);
  // The hard brick touches the explosive one diagonally, yet explosions leave hard bricks as they
  // are.
  EXPECT_EQ(g.brickGrid[3][4], 8);
  EXPECT_EQ(g.brickGrid[1][6], 0);
  // Debris in the walk's order: the hidden brick, the explosion's three soft
  // bricks (none for the explosive brick itself), the hard brick.
  std::vector<int> kinds, rotations;
  for (const auto& p : objectsOf<Particle>(g.particleList)) {
    kinds.push_back(p->kind);
    rotations.push_back(p->rotation);
  }
  // The walk goes down from row 3. At row 5 the explosion visits the right column, then the cells
  // above and below, then the left column, giving 1, 2 and 4. The brick in row 6 is gone when the
  // walk gets there, and row 10 leaves debris of its own kind, 30.
  EXPECT_EQ(kinds, (std::vector<int>{kBrickHidden, 1, 2, 4, 30}));
  // Angles are cut toward zero: 12.9 becomes 12 and -20.5 becomes -20.
  EXPECT_EQ(rotations.front(), 12);
  EXPECT_EQ(rotations.back(), -20);
  // Only the bricks the explosion destroys score; the explosion is silent.
  EXPECT_EQ(g.score, 200 + 3 * 50);
  EXPECT_EQ(soundsPlayed(), std::vector<std::string>{"broken"});
  // Six cells roll: the hidden brick, the explosive brick, its three destroyed neighbours and the
  // hard brick in row 10.
  EXPECT_EQ(intDrawsWithBounds(1, 4), 6);
  EXPECT_EQ(g.bricksLeft, 30) << "recounted by the next frame's field drawing";

  // With no brick in rows 1..19 the earlier column is kept and nothing goes.
  g.brickGrid = {};
  g.brickGrid[7][0] = 1;
  clearFullestColumn();
  EXPECT_EQ(g.fallBestColumn, 2);
  EXPECT_EQ(g.brickGrid[7][0], 1);
}

TEST_F(CapsuleTest, NoCatchDuringTheDeathEffectTheCapsuleFallsOnAndLeaves) {
  g.deathActive = 1;
  auto capsule = atPaddle(kCapsuleScoreUp);
  int updates = 0;
  // The bound of 100 updates ends the loop with a failed check, not a hang, if the capsule never
  // leaves.
  while (!g.capsuleList.empty() && updates < 100) {
    Capsule::updateAll(g.capsuleList);
    ++updates;
  }
  EXPECT_TRUE(g.capsuleList.empty());
  // The test's own pointer keeps the capsule alive after the list has dropped it, so its last
  // position can still be read.
  EXPECT_GT(capsule->y, 480.0f);
  EXPECT_EQ(g.score, 0);
  EXPECT_TRUE(soundsPlayed().empty());
}

TEST_F(CapsuleTest, CapsuleCaughtInItsLastUpdateBelowTheScreenCountsOnceAndLeavesTheOthers) {
  auto first = Capsule::create(50.0f, 100.0f, kCapsuleMagnet);
  // It starts below the screen's 480 rows but still touches the paddle, so being caught and
  // leaving fall in the same update. The capsules on either side would show a second removal that
  // hit a neighbour.
  auto low = Capsule::create(320.0f, 481.0f, kCapsuleScoreUp);
  auto last = Capsule::create(600.0f, 100.0f, kCapsuleMagnet);

  Capsule::updateAll(g.capsuleList);

  EXPECT_EQ(g.score, 2000);
  EXPECT_GT(low->y, 481.0f) << "it still moved";
  const auto left = objectsOf<Capsule>(g.capsuleList);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], first);
  EXPECT_EQ(left[1], last);
  // The list stays whole: both others are updated in the next pass.
  const float firstY = first->y, lastY = last->y;
  Capsule::updateAll(g.capsuleList);
  EXPECT_GT(first->y, firstY);
  EXPECT_GT(last->y, lastY);
  EXPECT_EQ(g.score, 2000);
}

TEST_F(CapsuleTest, CapsuleDroppedDuringThePassIsUpdatedInItOnlyIfThePassHadNotReachedTheEnd) {
  for (bool fallDownIsLast : {false, true}) {
    SCOPED_TRACE(fallDownIsLast ? "caught last" : "caught first");
    g.capsuleList.clear();
    g.brickGrid = {};
    g.brickGrid[6][4] = 1;
    g.ballCount = 1;
    // The magnet capsule is far from the paddle and stays in the list. Its place before or after
    // the fall_down capsule decides whether the pass still has an element to visit after the
    // catch.
    if (fallDownIsLast) Capsule::create(50.0f, 100.0f, kCapsuleMagnet);
    atPaddle(kCapsuleFallDown);
    if (!fallDownIsLast) Capsule::create(50.0f, 100.0f, kCapsuleMagnet);
    // The cleared brick drops a score_up capsule.
    scriptIntDraws([](int low, int high) {
      if (low == 1 && high == 4) return 3;
      if (low == 1 && high == 17) return int(kCapsuleScoreUp);
      return gameRandom().nextInt(low, high);
    });

    Capsule::updateAll(g.capsuleList);

    const auto capsules = objectsOf<Capsule>(g.capsuleList);
    ASSERT_EQ(capsules.size(), 2u);
    // The caught capsule is gone and the dropped one was appended, so the order is magnet, then
    // the drop, in both cases.
    const auto& dropped = capsules[1];
    EXPECT_EQ(dropped->kind, kCapsuleScoreUp);
    // One update moves the sway phase from 0 to 2, so the phase tells whether this pass reached
    // the new capsule. Its height tells the same, as row 4 starts at y 64.
    EXPECT_FLOAT_EQ(dropped->swayPhase, fallDownIsLast ? 0.0f : 2.0f);
    EXPECT_EQ(dropped->y > 64.0f, !fallDownIsLast);
  }
}

TEST_F(CapsuleTest, MultiBallAndEightBallStartAtTheLastBallWithTheirAngles) {
  struct Spawn {
    int kind;
    std::vector<float> angles;
  };
  // The multi-ball goes 25 degrees either side of 30. The 8-ball adds seven balls in steps of 45,
  // from 75 to 345, which with the existing ball at 30 fill the circle evenly.
  const Spawn spawns[] = {
      {kCapsuleMultiBall, {55, 5}},
      {kCapsuleEightBall, {75, 120, 165, 210, 255, 300, 345}},
  };
  for (const Spawn& s : spawns) {
    SCOPED_TRACE(s.kind);
    g.ballList.clear();
    // Only the count is set and no ball is put in the list, so the list afterwards holds just the
    // added ones.
    g.ballCount = 1;  // the ball they start from
    g.lastBallX = 100;
    g.lastBallY = 200;
    g.lastBallAngle = 30;
    atPaddle(s.kind);
    Capsule::updateAll(g.capsuleList);
    const auto added = balls();
    ASSERT_EQ(added.size(), s.angles.size());
    EXPECT_EQ(g.ballCount, 1 + int(s.angles.size()));
    for (size_t i = 0; i < added.size(); ++i) {
      EXPECT_FLOAT_EQ(added[i]->x, 100.0f);
      EXPECT_FLOAT_EQ(added[i]->y, 200.0f);
      EXPECT_FLOAT_EQ(added[i]->angle, s.angles[i]);
      EXPECT_EQ(added[i]->serving, 0);
      EXPECT_EQ(added[i]->launched, 1);
    }
  }
}

TEST_F(CapsuleTest, InAFrameTheNewBallsStartWhereThePreviousFramesLastBallWas) {
  g.brickGrid[0][0] = 2;  // keeps the level going
  g.paddleScale = 1.3f;
  // This ball is far from the second one, so new balls starting from the wrong ball would miss the
  // expected place by hundreds of pixels.
  auto first = Ball::create(500.0f, 300.0f, 0, 200);
  auto second = Ball::create(150.0f, 200.0f, 0, 30);
  headless.clock->advance(16);
  ASSERT_TRUE(runFrame());
  const float x = second->x, y = second->y;
  // The last ball's place is stored as whole numbers, which is why the later comparison uses
  // int(x) and int(y).
  ASSERT_EQ(g.lastBallX, int(x));

  atPaddle(kCapsuleMultiBall);
  headless.clock->advance(16);
  ASSERT_TRUE(runFrame());
  const auto all = balls();
  ASSERT_EQ(all.size(), 4u);
  // Both new balls moved once in this frame's ball pass, from the second
  // ball's place of the previous frame, 25 degrees either side of its course.
  EXPECT_FLOAT_EQ(all[2]->angle, 55.0f);
  EXPECT_FLOAT_EQ(all[3]->angle, 5.0f);
  for (int i : {2, 3}) {
    // At 260 pixels a second a 16 ms frame moves a ball about 4 pixels, so 8 leaves room for one
    // move.
    EXPECT_NEAR(all[i]->x, int(x), 8.0f);
    EXPECT_NEAR(all[i]->y, int(y), 8.0f);
  }
}

TEST_F(CapsuleTest, LosingAllButOneOfManyBallsKeepsTheLife) {
  g.brickGrid[0][0] = 2;  // keeps the level going
  for (bool oneLeft : {true, false}) {
    SCOPED_TRACE(oneLeft ? "one ball left" : "all lost");
    g.ballList.clear();
    g.ballCount = 0;
    g.lives = 3;
    // Five balls falling past the paddle's ends (it spans 252..388).
    for (float x : {30.0f, 90.0f, 150.0f, 500.0f, 600.0f}) Ball::create(x, 474.0f, 0, 270);
    if (oneLeft) Ball::create(300.0f, 200.0f, 0, 45);
    headless.clock->advance(16);
    ASSERT_TRUE(runFrame());
    // Losing five balls at once costs a single life, and only when no ball remains.
    EXPECT_EQ(g.lives, oneLeft ? 3 : 2);
    // The count is 1 in both cases: the surviving ball, or a new one already counted in the frame
    // that took the life.
    EXPECT_EQ(g.ballCount, 1);
  }
}

}  // namespace
}  // namespace bf::test
