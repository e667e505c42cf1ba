// The race's arithmetic: the score gap at a moment of game time, the times of
// each cleared level, the track's lines read back, and the race clock that
// both games are timed by.
#include <gtest/gtest.h>

#include <string>

#include "player/ghost_race.h"
#include "state/game_state.h"

namespace bf {
namespace {

TEST(GhostRaceTest, GapsAndTimesAreWrittenWithTheirSigns) {
  const struct {
    int64_t gap;
    const char* text;
  } gaps[] = {{0, "0"},         {5, "+5"},         {-400, "-400"},         {1250, "+1,250"},
              {-1000, "-1,000"}, {999, "+999"},    {1234567, "+1,234,567"}, {-2147483648LL, "-2,147,483,648"}};
  for (const auto& c : gaps) EXPECT_EQ(formatGap(c.gap), c.text) << c.gap;
  const struct {
    int32_t ms;
    const char* text;
  } times[] = {{0, "0:00"}, {999, "0:00"}, {42000, "0:42"}, {61999, "1:01"}, {725000, "12:05"}, {3723000, "1:02:03"},
               {-5, "0:00"}};
  for (const auto& c : times) EXPECT_EQ(formatRaceTime(c.ms), c.text) << c.ms;
}

TEST(GhostRaceTest, TheLevelLineComparesWholeSeconds) {
  const struct {
    int level;
    int32_t you;
    std::optional<int32_t> ghost;
    const char* text;
  } cases[] = {
      {3, 42000, 51000, "Level 3 \u00b7 0:42 \u00b7 ghost 0:51 \u00b7 -9 s"},
      {1, 65500, 60900, "Level 1 \u00b7 1:05 \u00b7 ghost 1:00 \u00b7 +5 s"},
      {2, 30100, 30900, "Level 2 \u00b7 0:30 \u00b7 ghost 0:30 \u00b7 0 s"},
      {7, 100000, std::nullopt, "Level 7 \u00b7 1:40 \u00b7 ghost out"},
  };
  for (const auto& c : cases) EXPECT_EQ(levelClearedLine(c.level, c.you, c.ghost), c.text);
}

TEST(GhostRaceTest, ATrackReadsBackAndTheGhostIsFoundAtEachMoment) {
  GhostTrack track;
  const char* lines[] = {"ghost 20261218 1",          "s 0 0 1 3 320 130 320 462",
                         "s 16 0 1 3 330 130 330 450", "s 5000 700 1 3 400 100 100 200 300 250",
                         "s 9000 1500 2 3 320 130",    "s 12000 1500 3 2 320 130 320 462",
                         "s 15000 2200 3 0 300 130",   "end verified"};
  for (const char* line : lines) ASSERT_TRUE(track.addLine(line)) << line << ": " << track.problem;
  EXPECT_TRUE(track.complete);
  EXPECT_TRUE(track.fair);
  EXPECT_EQ(track.seed, 20261218);
  ASSERT_EQ(track.samples.size(), 6u);
  EXPECT_EQ(track.samples[2].ballCount, 2);
  EXPECT_EQ(track.balls[track.samples[2].firstBall + 1], (std::pair<int16_t, int16_t>{300, 250}));
  // Level 1 ended at 5,000 ms (its last moment), level 2 at 9,000.
  EXPECT_EQ(track.levelEnds, (std::vector<int32_t>{5000, 9000}));
  const struct {
    int32_t ms;
    int score;  // the ghost's score then; -1 before its first moment
  } moments[] = {{-1, -1}, {0, 0}, {4999, 0}, {5000, 700}, {8999, 700}, {14999, 1500}, {15000, 2200}, {99999, 2200}};
  for (const auto& m : moments) {
    const GhostSample* at = track.at(m.ms);
    EXPECT_EQ(at ? at->score : -1, m.score) << m.ms;
  }
}

TEST(GhostRaceTest, DamagedTracksAreRefused) {
  const std::vector<std::vector<std::string>> tracks = {
      {"s 0 0 1 3 320 130"},                                   // no header
      {"ghost x 1"},                                           // a seed that is no number
      {"ghost 1 1", "s 0 0 1 3 320"},                          // a line cut short
      {"ghost 1 1", "s 0 0 1 3 320 130 5"},                    // a ball without its y
      {"ghost 1 1", "s 10 0 1 3 320 130", "s 5 0 1 3 320 130"}, // time going back
      {"ghost 1 1", "s 0 0 1 3 320 130", "end failed"},        // the replay did not match
      {"ghost 1 1", "s 0 0 1 3 320 130 1e9 5"},                // not a whole number
  };
  for (const auto& lines : tracks) {
    GhostTrack track;
    bool refused = false;
    for (const std::string& line : lines) refused = refused || !track.addLine(line);
    EXPECT_TRUE(refused) << lines.back();
    EXPECT_TRUE(track.failed);
    EXPECT_FALSE(track.complete);
  }
}

// Race time counts the clock's steps over frames that played: not paused
// frames, not the game-over screen's.
TEST(GhostRaceTest, TheRaceClockCountsOnlyPlayingFrames) {
  GameState g;
  RaceClock clock;
  const struct {
    int32_t reading;
    int paused, lives;
    int32_t expected;
  } frames[] = {{1000, 0, 3, 0},     {1016, 0, 3, 16},   {1040, 0, 3, 40},  {1100, 1, 3, 40},
                {1200, 1, 3, 40},    {1216, 0, 3, 56},   {1232, 0, 0, 56},  {5000, 0, 0, 56}};
  for (const auto& f : frames) {
    g.lastFrameMs = f.reading;
    g.paused = f.paused;
    g.lives = f.lives;
    clock.frameEnded(g);
    EXPECT_EQ(clock.ms(), f.expected) << f.reading;
  }
}

TEST(GhostRaceTest, WhoLedAndWhereItTurnedIsSaidInWords) {
  RaceSummary s;
  s.lead = 1;
  EXPECT_EQ(raceTurnText(s), "Ahead all the way");
  s.lead = -1;
  EXPECT_EQ(raceTurnText(s), "Behind all the way");
  s.lead = 0;
  EXPECT_EQ(raceTurnText(s), "Level all the way");
  s.turnLevel = 3, s.lead = 1;
  EXPECT_EQ(raceTurnText(s), "You pulled ahead in level 3");
  s.turnLevel = 2, s.lead = -1;
  EXPECT_EQ(raceTurnText(s), "You fell behind in level 2");
}

}  // namespace
}  // namespace bf
