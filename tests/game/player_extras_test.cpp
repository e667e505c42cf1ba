// What we add around the game for the player: the name entry and the table on
// the game-over screen, play again, the sound keys and their settings file,
// the help panel, and a game with those keys replaying exactly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/journal_session.h"
#include "app/state_dump.h"
#include "game/frame_loop.h"
#include "game/run.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "entities/ball.h"
#include "entities/capsule_effects.h"
#include "player/help_panel.h"
#include "player/high_scores.h"
#include "player/kept_games.h"
#include "player/name_text.h"
#include "player/plate.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

class PlayerExtrasTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    folder = fs::temp_directory_path() / ("brickfall-extras-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    headless.clock->setMsPerShownFrame(13);
  }
  void TearDown() override {
    fs::remove_all(folder);
    HeadlessGameTest::TearDown();
  }
  // Takes every ball away with one life left: the next frame ends the game.
  static void loseTheLastBall(int score) {
    GameState& g = game();
    g.lives = 1;
    g.score = score;
    g.ballList.clear();
    g.ballCount = 0;
  }
  // Replays `journal` headless with the extras any replay has (they keep no
  // scores); `eachFrame` (may be empty) runs after each frame with the frames
  // replayed so far. Every frame must match the recording; returns the state
  // the replay ended in ("" when the journal could not be read).
  std::string replayedState(const std::string& journal, const std::function<void(int)>& eachFrame = {}) {
    resetGame();
    headless = installHeadlessServices(0);
    extras = PlayerExtras{};
    GameReplay replay;
    std::string error;
    if (!replay.load(journal, error)) {
      ADD_FAILURE() << error;
      return "";
    }
    replay.install(false);
    RunOptions again;
    again.seed = replay.seed();
    again.maxFrames = replay.recordedFrames();
    again.afterFrame = [&]() {
      const bool same = replay.frameEnd();
      if (eachFrame) eachFrame(replay.frames());
      return same;
    };
    EXPECT_EQ(runGame(again), 0);
    EXPECT_TRUE(replay.finish()) << replay.report();
    return stateDumpJson(replay.frames());
  }
  std::vector<std::string> textsOfLastFrame() const {
    std::vector<std::string> texts;
    for (const DrawCall& c : headless.display->lastFrame())
      if (c.kind == DrawCall::Kind::Text) texts.push_back(c.text);
    return texts;
  }
  static bool contains(const std::vector<std::string>& texts, const std::string& text) {
    for (const std::string& t : texts)
      if (t.find(text) != std::string::npos) return true;
    return false;
  }
  fs::path folder;
};

TEST_F(PlayerExtrasTest, ANameTypedOnTheGameOverScreenEntersTheTableThenAClickPlaysAgain) {
  const std::string scores = (folder / "scores").string();
  RunOptions options;
  options.seed = 11;
  options.maxFrames = 140;
  extras.scoresPath = scores;
  extras.defaultName = "sam";
  int frame = 0;
  int64_t firstSeed = 0;
  options.afterFrame = [&]() {
    GameState& g = game();
    ++frame;
    if (frame == 5) loseTheLastBall(1250);
    if (frame == 7) {
      EXPECT_EQ(g.lives, 0);
      EXPECT_TRUE(extras.keysTaken());
      EXPECT_TRUE(headless.input->textInputOn());
      EXPECT_TRUE(contains(textsOfLastFrame(), "sam_"));
      // The screen says what the keys do: both keep the name, Escape leaves.
      EXPECT_TRUE(contains(textsOfLastFrame(), "Enter keeps the name and shows the table"));
      EXPECT_TRUE(contains(textsOfLastFrame(), "Escape keeps the name and leaves"));
      EXPECT_FALSE(contains(textsOfLastFrame(), "Press ESC To End"));
      // The offered name is edited: two characters off, then typed on. Letters
      // that are also keys (P pauses, M mutes) belong to the name here.
      headless.input->pressKey(kKeyBackspace);
      headless.input->pressKey(kKeyBackspace);
      headless.input->type("\xc3\xb8pm");
      headless.input->pressKey(kKeyP);
      headless.input->pressKey(kKeyM);
      headless.input->click(kMouseLeft);  // waits until the name is in
    }
    if (frame == 9) {
      EXPECT_EQ(g.paused, 0);
      EXPECT_TRUE(extras.settings.musicOn);
      EXPECT_TRUE(contains(textsOfLastFrame(), "s?pm_"));
      headless.input->pressKey(kKeyEnter);
    }
    if (frame == 11) {
      EXPECT_FALSE(extras.keysTaken());
      EXPECT_FALSE(headless.input->textInputOn());
      EXPECT_EQ(extras.markedPlace, 0);
      EXPECT_TRUE(contains(textsOfLastFrame(), " 1. s?pm"));
      EXPECT_TRUE(contains(textsOfLastFrame(), "Seed 11"));
      // A click within the screen's first second is not taken for play again.
      headless.input->click(kMouseLeft);
    }
    if (frame == 13) {
      EXPECT_EQ(g.lives, 0);
    }
    if (frame == 80) {
      firstSeed = g.seed;
      headless.input->click(kMouseLeft);
    }
    if (frame == 82) {
      // A fresh game: level 1, three lives, no score, one ball on the paddle, a new seed.
      EXPECT_EQ(g.lives, 3);
      EXPECT_EQ(g.level, 1);
      EXPECT_EQ(g.score, 0);
      EXPECT_EQ(g.ballCount, 1);
      EXPECT_TRUE(g.capsuleList.empty());
      EXPECT_NE(g.seed, firstSeed);
      EXPECT_EQ(extras.stage, PlayerExtras::Stage::NotShown);
      EXPECT_EQ(extras.scoresPath, scores);
    }
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  EXPECT_EQ(frame, 140);

  const ScoreFileResult kept = readScores(scores);
  ASSERT_EQ(kept.table.entries().size(), 1u);
  EXPECT_EQ(kept.table.entries()[0].name, "s\xc3\xb8pm");
  EXPECT_EQ(kept.table.entries()[0].score, 1250);
  EXPECT_EQ(kept.table.entries()[0].level, 1);
  EXPECT_EQ(kept.table.entries()[0].seed, 11);
}

TEST_F(PlayerExtrasTest, SoundKeysChangeTheMixShowANoteAndAreKeptInTheSettings) {
  const std::string settingsPath = (folder / "settings").string();
  extras.settingsPath = settingsPath;
  startFirstLevel(3);
  struct Step {
    int key;
    bool musicOn, effectsOn;
    int volume;
    const char* note;
  } steps[] = {
      {kKeyM, false, true, 100, "Music off"},
      {kKeyS, false, false, 100, "Effects off"},
      {kKeyMinus, false, false, 90, "Volume 90 %"},
      {kKeyMinus, false, false, 80, "Volume 80 %"},
      {kKeyPlus, false, false, 90, "Volume 90 %"},
      {kKeyM, true, false, 90, "Music on"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.note);
    headless.input->pressKey(step.key);
    ASSERT_TRUE(runFrame());
    ASSERT_TRUE(runFrame());  // the note shows in the next playing frame
    EXPECT_EQ(headless.audio->mix().musicOn, step.musicOn);
    EXPECT_EQ(headless.audio->mix().effectsOn, step.effectsOn);
    EXPECT_EQ(headless.audio->mix().volume, step.volume);
    EXPECT_TRUE(contains(textsOfLastFrame(), step.note));
  }
  // The note has faded a second later.
  for (int i = 0; i < 70; ++i) ASSERT_TRUE(runFrame());
  EXPECT_FALSE(contains(textsOfLastFrame(), "Music on"));

  std::string warning;
  const Settings saved = loadSettings(settingsPath, warning);
  EXPECT_EQ(warning, "");
  EXPECT_TRUE(saved.musicOn);
  EXPECT_FALSE(saved.effectsOn);
  EXPECT_EQ(saved.volume, 90);
  // The volume stops at 0 and 100.
  for (int i = 0; i < 12; ++i) {
    headless.input->pressKey(kKeyPlus);
    ASSERT_TRUE(runFrame());
  }
  EXPECT_EQ(extras.settings.volume, 100);
}

TEST(SettingsTest, TextRoundTripsAndADamagedFileGivesTheDefaults) {
  Settings s;
  s.musicOn = false;
  s.volume = 30;
  s.fullScreen = false;
  Settings back;
  std::string error;
  ASSERT_TRUE(parseSettings(settingsText(s), back, error)) << error;
  EXPECT_EQ(back, s);
  for (const char* bad : {"", "brickfall settings 4\n", "brickfall settings 1\nvolume 101\n",
                          "brickfall settings 1\nmusic maybe\n", "brickfall settings 1\nvolume -5\n"}) {
    Settings read = s;
    EXPECT_FALSE(parseSettings(bad, read, error)) << bad;
    EXPECT_EQ(read, Settings{}) << bad;
  }
}

// Every field away from its default, alone and all at once, comes back as it
// went; a version 3 file writes every line.
TEST(SettingsTest, EveryOptionRoundTripsThroughTheFile) {
  struct Row {
    const char* name;
    std::function<void(Settings&)> change;
  } rows[] = {
      {"music volume", [](Settings& s) { s.musicVolume = 40; }},
      {"effects volume", [](Settings& s) { s.effectsVolume = 0; }},
      {"least sensitivity", [](Settings& s) { s.mouseSensitivity = 25; }},
      {"most sensitivity", [](Settings& s) { s.mouseSensitivity = 400; }},
      {"relative mouse", [](Settings& s) { s.relativeMouse = true; }},
      {"slow paddle", [](Settings& s) { s.paddleSpeed = 50; }},
      {"fast paddle", [](Settings& s) { s.paddleSpeed = 200; }},
      {"reduce flashing", [](Settings& s) { s.reduceFlashing = true; }},
      {"capsule marks", [](Settings& s) { s.capsuleMarks = true; }},
      {"high contrast", [](Settings& s) { s.highContrastHud = true; }},
      {"slowest assist", [](Settings& s) { s.assist = 60; }},
      {"slight assist", [](Settings& s) { s.assist = 90; }},
      {"no race of the best daily game", [](Settings& s) { s.raceBest = false; }},
      {"a world board", [](Settings& s) { s.boardUrl = "https://board.example.org:8443/brickfall"; }},
      {"pause key", [](Settings& s) { s.keys.pause = "O"; }},
      {"keys swapped", [](Settings& s) { s.keys.music = "S", s.keys.effects = "M"; }},
      {"serve on a named key", [](Settings& s) { s.keys.serve = "Keypad 0"; }},
      {"shifts apart", [](Settings& s) { s.keys.serve = "Right Shift"; }},
      {"a key of another layout", [](Settings& s) { s.keys.steer = "\xc3\xb6"; }},
      {"all at once", [](Settings& s) {
         s = {false, false, 30, false, 70, 20, 150, true, 120, true, true, true, 70,
              KeyBindings{"O", "E", "R", "T", "Left Ctrl", "Y"}};
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Settings s;
    row.change(s);
    ASSERT_FALSE(s == Settings{});
    const std::string text = settingsText(s);
    EXPECT_EQ(text.rfind("brickfall settings 3\n", 0), 0u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 22);
    Settings back;
    std::string error;
    ASSERT_TRUE(parseSettings(text, back, error)) << error;
    EXPECT_EQ(back, s);
  }
  EXPECT_EQ(settingsText(Settings{}),
            "brickfall settings 3\nmusic on\neffects on\nvolume 100\nscreen full\n"
            "music-volume 100\neffects-volume 100\nmouse-sensitivity 100\nmouse-mode absolute\n"
            "paddle-speed 100\nreduce-flashing off\ncapsule-marks off\nhigh-contrast-hud off\n"
            "assist 100\nrace-best on\nboard off\n"
            "key-pause P\nkey-magnet G\nkey-music M\nkey-effects S\nkey-serve Space\n"
            "key-steer Left Shift\n");
}

// Files written before the options: their lines are read, the rest default.
// A bad value of a new line is refused like an old one's, naming its line.
TEST(SettingsTest, OlderAndShorterFilesReadAndBadOptionValuesAreRefused) {
  Settings old;
  old.musicOn = false;
  old.volume = 60;
  old.fullScreen = false;
  Settings partial;
  partial.paddleSpeed = 150;
  partial.relativeMouse = true;
  Settings assisted;
  assisted.assist = 80;
  struct Good {
    const char* text;
    Settings expected;
  } goods[] = {
      {"brickfall settings 1\nmusic off\neffects on\nvolume 60\nscreen window\n", old},
      {"brickfall settings 1\n", Settings{}},
      {"brickfall settings 2\npaddle-speed 150\nmouse-mode relative\n", partial},
      {"brickfall settings 3\npaddle-speed 150\nmouse-mode relative\n", partial},
      {"brickfall settings 3\nassist 80\n", assisted},
  };
  for (const Good& good : goods) {
    SCOPED_TRACE(good.text);
    Settings read;
    std::string error;
    ASSERT_TRUE(parseSettings(good.text, read, error)) << error;
    EXPECT_EQ(read, good.expected);
  }
  for (const char* bad : {"music-volume 110", "effects-volume -10", "effects-volume ten",
                          "mouse-sensitivity 24", "mouse-sensitivity 401", "mouse-mode sideways",
                          "paddle-speed 49", "paddle-speed 201", "reduce-flashing yes",
                          "capsule-marks", "high-contrast-hud on off", "assist 75", "assist 50",
                          "assist 110", "assist 0", "assist slow", "board on", "board ftp://x",
                          "board http://a b", "board"}) {
    SCOPED_TRACE(bad);
    Settings read = old;
    std::string error;
    EXPECT_FALSE(parseSettings(std::string("brickfall settings 2\nvolume 60\n") + bad + "\n", read, error));
    EXPECT_EQ(read, Settings{});
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

// Key lines: a letter in lower case is read as the key's name; a key that is
// unknown, keeps its own meaning or is bound twice (to a line of the file or to
// a default left as it is) refuses the file at the line that made it so.
TEST(SettingsTest, KeyLinesAreReadAndBadBindingsRefused) {
  Settings swapped;
  swapped.keys.pause = "G";
  swapped.keys.magnet = "P";
  Settings lower;
  lower.keys.pause = "Q";
  struct Good {
    const char* lines;
    Settings expected;
  } goods[] = {
      {"key-pause G\nkey-magnet P\n", swapped},
      {"key-magnet P\nkey-pause G\n", swapped},
      {"key-pause q\n", lower},
  };
  for (const Good& good : goods) {
    SCOPED_TRACE(good.lines);
    Settings read;
    std::string error;
    ASSERT_TRUE(parseSettings(std::string("brickfall settings 3\n") + good.lines, read, error)) << error;
    EXPECT_EQ(read, good.expected);
  }
  struct Bad {
    const char* lines;
    int line;  // the line named
  } bads[] = {
      {"key-pause\n", 2},
      {"key-pause \n", 2},
      {"key-pause Shift\n", 2},
      {"key-pause Escape\n", 2},
      {"key-serve Return\n", 2},
      {"key-steer a\n", 2},
      {"key-music F1\n", 2},
      {"key-effects Keypad +\n", 2},
      {"key-pause P P\n", 2},
      {"key-pause \x01\n", 2},
      {"volume 60\nkey-magnet P\n", 3},
      {"key-steer G\nvolume 60\nkey-magnet H\nkey-music H\n", 5},
      {"key-serve Q\nkey-pause Q\n", 3},
  };
  for (const Bad& bad : bads) {
    SCOPED_TRACE(bad.lines);
    Settings read = swapped;
    std::string error;
    EXPECT_FALSE(parseSettings(std::string("brickfall settings 3\n") + bad.lines, read, error));
    EXPECT_EQ(read, Settings{});
    EXPECT_NE(error.find("line " + std::to_string(bad.line) + ":"), std::string::npos) << error;
  }
  // A name past any key's length is refused with the line quoted short.
  Settings read;
  std::string error;
  const std::string longName = std::string(2000, 'X');
  EXPECT_FALSE(parseSettings("brickfall settings 3\nkey-pause " + longName + "\n", read, error));
  EXPECT_LT(error.size(), 200u) << error;
  // So is one of wide characters (four bytes each, as a fuzzer found): the
  // message stays within 200 bytes and is cut at a character's start.
  std::string wide;
  for (int i = 0; i < 100; ++i) wide += "\xf1\x8c\x8c\x8c";
  EXPECT_FALSE(parseSettings("brickfall settings 3\nkey-effects _" + wide + "\n", read, error));
  EXPECT_LE(error.size(), 200u) << error;
  EXPECT_EQ(error.substr(error.size() - 3), "...");
  const size_t lead = error.rfind('\xf1');
  EXPECT_TRUE(lead == std::string::npos || lead + 4 <= error.size() - 3) << "a character cut in two";
}

// The help shows the keys as they are bound (either Shift as "Shift").
TEST_F(PlayerExtrasTest, TheHelpShowsTheKeysAsBound) {
  struct Row {
    const char* what;
    KeyBindings keys;
    std::vector<std::string> lines;
  } rows[] = {
      {"defaults", KeyBindings{},
       {"Left button, Space  serve, release the magnet", "Right button, Shift steer the balls (uses Force)",
        "Middle button, P    pause", "G                   drop the magnet",
        "M / S               music / effects on or off"}},
      {"moved", KeyBindings{"Q", "Keypad 0", "F5", "F6", "Left Ctrl", "Tab"},
       {"Left button, Ctrl   serve, release the magnet", "Right button, Tab   steer the balls (uses Force)",
        "Middle button, Q    pause", "Keypad 0            drop the magnet",
        "F5 / F6             music / effects on or off"}},
      {"shifts apart", KeyBindings{"P", "G", "M", "S", "Left Shift", "Right Shift"},
       {"Left button, Left Shift serve, release the magnet",
        "Right button, Right Shift steer the balls (uses Force)"}},
      {"another layout", KeyBindings{"P", "G", "M", "\xc3\xb6", "Space", "Left Shift"},
       {"M / ?               music / effects on or off"}},
  };
  startFirstLevel(3);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    extras.settings.keys = row.keys;
    drawHelp(extras.settings.keys);
    flip(0);
    for (const std::string& line : row.lines) EXPECT_TRUE(contains(textsOfLastFrame(), line)) << line;
  }
}

// The saved options reach the audio's mix at start and with each sound key.
TEST_F(PlayerExtrasTest, TheMusicAndEffectsVolumesReachTheMixWithTheMaster) {
  extras.settings.musicVolume = 40;
  extras.settings.effectsVolume = 70;
  extras.applyPlayerSettings();
  EXPECT_EQ(headless.audio->mix(), (SoundMix{true, true, 100, 40, 70}));
  startFirstLevel(3);
  headless.input->pressKey(kKeyMinus);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(headless.audio->mix(), (SoundMix{true, true, 90, 40, 70}));
  headless.input->pressKey(kKeyS);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(headless.audio->mix(), (SoundMix{true, false, 90, 40, 70}));
  EXPECT_EQ(headless.audio->mixes().size(), 3u);
}

TEST_F(PlayerExtrasTest, F1PausesAndShowsTheControlsThenTheCapsulesUntilAnyKey) {
  startFirstLevel(3);
  ASSERT_TRUE(runFrame());
  headless.input->pressKey(kKeyF1);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(game().paused, 1);
  EXPECT_TRUE(contains(textsOfLastFrame(), "Controls"));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(runFrame());
  EXPECT_EQ(game().paused, 1);

  // Right arrow (or a click) turns to the capsules: each of the eighteen in
  // its own picture, with a line on what it does, and a line on Force.
  headless.input->pressKey(kKeyRight);
  ASSERT_TRUE(runFrame());
  std::set<int> pictures;
  for (const DrawCall& c : headless.display->lastFrame())
    if (c.kind == DrawCall::Kind::Image) pictures.insert(c.image);
  for (int kind = 1; kind <= 17; ++kind) EXPECT_TRUE(pictures.count(capsulePicture(kind))) << kind;
  EXPECT_TRUE(pictures.count(capsulePicture(kCapsuleWarpLevel)));
  EXPECT_TRUE(contains(textsOfLastFrame(), "Seven more balls"));
  EXPECT_TRUE(contains(textsOfLastFrame(), "Force: hold the right button"));
  // Left arrow turns back; the game stays paused throughout.
  headless.input->pressKey(kKeyLeft);
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(contains(textsOfLastFrame(), "Controls"));
  headless.input->click(kMouseLeft);
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(contains(textsOfLastFrame(), "Seven more balls"));
  EXPECT_EQ(game().paused, 1);

  headless.input->pressKey(kKeyAny);
  ASSERT_TRUE(runFrame());
  EXPECT_EQ(game().paused, 0);
  EXPECT_FALSE(extras.helpShown);
}

// Escape is the way out, but a score that makes the table is entered first:
// the name entry, then a second Escape leaves with the name as typed (or Enter
// confirms and the table shows, and Enter leaves). Without such a score
// Escape leaves at once, as always.
TEST_F(PlayerExtrasTest, EscapeWithAScoreForTheTableAsksTheNameBeforeLeaving) {
  struct Case {
    const char* name;
    int score;
    bool secondEscape;  // else Enter after the name, then Enter on the table
    int entries;        // rows in the file afterwards
  };
  const Case cases[] = {{"second escape", 900, true, 1}, {"enter, enter", 900, false, 1},
                        {"no points", 0, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string scores = (folder / (std::string("scores-") + c.name)).string();
    extras = PlayerExtras{};
    extras.scoresPath = scores;
    extras.defaultName = "kim";
    RunOptions options;
    options.seed = 4;
    options.maxFrames = 400;
    int frame = 0, leftAt = 0, escapeAt = 5;
    options.afterFrame = [&]() {
      GameState& g = game();
      ++frame;
      leftAt = frame;
      if (frame == escapeAt - 1) g.score = c.score;
      if (frame == escapeAt) headless.input->pressKey(kKeyEscape);
      if (frame == escapeAt + 1 && c.score > 0) {
        // The game ended, its name asked for; the game-over screen shows the score.
        EXPECT_EQ(g.lives, 0);
        EXPECT_TRUE(extras.keysTaken());
        EXPECT_TRUE(contains(textsOfLastFrame(), "Score 900   Level 1"));
        headless.input->type("o");
        headless.input->pressKey(c.secondEscape ? kKeyEscape : kKeyEnter);
      }
      if (!c.secondEscape && frame == escapeAt + 100) {
        EXPECT_EQ(extras.stage, PlayerExtras::Stage::Table);
        EXPECT_TRUE(contains(textsOfLastFrame(), "Enter or Escape to leave"));
        headless.input->pressKey(kKeyEnter);
      }
      return true;
    };
    ASSERT_EQ(runGame(options), 0);
    EXPECT_EQ(leftAt, c.score == 0 ? escapeAt + 1 : c.secondEscape ? escapeAt + 2 : escapeAt + 101);
    EXPECT_FALSE(extras.wantsPlayAgain);
    const ScoreFileResult kept = readScores(scores);
    ASSERT_EQ(kept.table.entries().size(), size_t(c.entries));
    if (c.entries > 0) {
      EXPECT_EQ(kept.table.entries()[0].name, "kimo");
    }
  }
}

// Where a daily game was saved, on the game-over screen: a path longer than
// the line keeps its start and its file name, the middle elided.
TEST_F(PlayerExtrasTest, TheSavedGamesPathKeepsItsStartAndFileName) {
  const fs::path day = folder / "a-folder-whose-name-is-long-enough-to-need-cutting/daily/2026-12-15";
  const std::string scores = (day / "scores").string();
  extras.scoresPath = scores;
  extras.defaultName = "kim";
  extras.dailyDate = "2026-12-15";
  extras.gameJournal = [] {
    return FileContent([](std::FILE* file) {
      return std::fputs("brickfall-journal 3\nseed 1\nvariables\nend 0\n", file) >= 0;
    });
  };
  RunOptions options;
  options.seed = 4;
  options.maxFrames = 12;
  std::vector<std::string> shown;
  int frame = 0;
  options.afterFrame = [&]() {
    ++frame;
    if (frame == 5) loseTheLastBall(900);
    if (frame == 7) headless.input->pressKey(kKeyEnter);
    if (frame == 10) shown = textsOfLastFrame();
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  const ScoreFileResult kept = readScores(scores);
  ASSERT_EQ(kept.table.entries().size(), 1u);
  const std::string file = "/" + kept.table.entries()[0].game + ".rec";
  std::string line;
  for (const std::string& text : shown)
    if (text.rfind("Game saved: ", 0) == 0) line = text;
  ASSERT_NE(line, "") << "no line says where the game was saved";
  EXPECT_LE(line.size(), 78u) << line;
  EXPECT_EQ(line.rfind("Game saved: " + folder.string().substr(0, 8), 0), 0u) << line;
  EXPECT_TRUE(line.ends_with(file)) << line;
  EXPECT_NE(line.find("..."), std::string::npos) << line;
}

TEST(NameText, LongPathsLoseTheMiddleOfTheirFoldersAndKeepTheFileName) {
  const std::string daily = "/home/ann/.local/share/brickfall/daily/2026-12-15/games/20261215-120000-1234-1.rec";
  struct Case {
    std::string path;
    size_t width;
    std::string shown;
  };
  const Case cases[] = {
      {"/a/b.rec", 20, "/a/b.rec"},
      {daily, daily.size(), daily},
      {daily, 40, "/home/ann/.../20261215-120000-1234-1.rec"},
      {daily, 31, "/.../20261215-120000-1234-1.rec"},
      {daily, 30, ".../20261215-120000-1234-1.rec"},
      {"no-folder-at-all-but-a-long-name.rec", 20, "...t-a-long-name.rec"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(elidedPath(c.path, c.width), c.shown) << c.path << " in " << c.width;
    EXPECT_LE(elidedPath(c.path, c.width).size(), c.width);
  }
}

// Closing the window or a stop signal in play does what Escape does: a score
// that makes the table ends the game and asks for the name first. A second
// close leaves with the name as typed so far; a stop signal leaves in the next
// frame with the name offered, so the program still ends at once. In play the
// pointer is held in the window, so the window's close is met mostly paused.
// Without points nothing is asked. Each game replays exactly from its journal.
TEST_F(PlayerExtrasTest, ClosingTheWindowOrAStopSignalInPlayEntersAScoreForTheTableFirst) {
  enum class Way { Close, Signal };
  struct Case {
    const char* name;
    Way way;
    int score;
    bool paused;        // the game is paused when the way out is taken
    int leavesAfter;    // frames from the way out to the end of the run
    const char* entry;  // the row kept, "" when none
  };
  const Case cases[] = {{"closed twice", Way::Close, 900, false, 2, "kimo"},
                        {"closed twice while paused", Way::Close, 900, true, 2, "kimo"},
                        {"closed without points", Way::Close, 0, false, 1, ""},
                        {"stop signal", Way::Signal, 900, false, 2, "kim"},
                        {"stop signal while paused", Way::Signal, 900, true, 2, "kim"},
                        {"stop signal without points", Way::Signal, 0, false, 1, ""}};
  installStopSignals();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetGame();
    headless = installHeadlessServices(13);
    const std::string journal = (folder / (std::string(c.name) + ".rec")).string();
    GameRecording recording;
    std::string error;
    ASSERT_TRUE(recording.start(journal, 4, JournalPlayerKind::Person, error)) << error;
    const std::string scores = (folder / (std::string("scores-") + c.name)).string();
    extras = PlayerExtras{};
    extras.scoresPath = scores;
    extras.defaultName = "kim";
    RunOptions options;
    options.seed = 4;
    options.maxFrames = 400;
    const int outAt = 5;
    int frame = 0;
    options.afterFrame = [&]() {
      GameState& g = game();
      recording.frameEnd();
      ++frame;
      if (frame == outAt - 2 && c.paused) headless.input->pressKey(kKeyPause);
      if (frame == outAt - 1) {
        EXPECT_EQ(g.paused, c.paused ? 1 : 0);
        g.score = c.score;
      }
      if (frame == outAt) {
        if (c.way == Way::Close) headless.input->requestQuit();
        else std::raise(SIGTERM);
      }
      if (frame == outAt + 1 && c.score > 0) {
        EXPECT_EQ(g.lives, 0);
        EXPECT_TRUE(extras.keysTaken()) << "the name is asked for";
        EXPECT_TRUE(contains(textsOfLastFrame(), "kim_"));
        if (c.way == Way::Close) {
          headless.input->type("o");
          headless.input->requestQuit();
        }
      }
      return true;
    };
    EXPECT_EQ(runGame(options), 0);
    clearStopSignal();
    ASSERT_TRUE(recording.finish(error)) << error;
    EXPECT_EQ(frame, outAt + c.leavesAfter);
    EXPECT_FALSE(extras.wantsPlayAgain);
    const std::string recorded = stateDumpJson(frame);
    const ScoreFileResult kept = readScores(scores);
    ASSERT_EQ(kept.table.entries().size(), std::string(c.entry).empty() ? 0u : 1u);
    if (!kept.table.entries().empty()) {
      EXPECT_EQ(kept.table.entries()[0].name, c.entry);
      EXPECT_EQ(kept.table.entries()[0].score, c.score);
    }

    // The recorded game leaves the same way in its replay, which keeps no scores.
    const std::string replayed = replayedState(journal, [&](int frames) {
      if (frames == outAt - 1) game().score = c.score;
    });
    EXPECT_TRUE(replayed == recorded) << "the replay ended in another state";
  }
}

// Another game holding the table's lock does not hold up the game-over screen:
// the save is tried again frame by frame, in real time and without asking the
// game's clock, so the game replays exactly. A lock let go within three
// seconds takes the entry without a word; one held longer gives one line, and
// the entry is kept for the next save.
TEST_F(PlayerExtrasTest, AHeldLockDoesNotStopTheGameOverScreenAndTheSaveIsTriedAgain) {
  struct Case {
    const char* name;
    bool letGo;  // the other game lets go a few frames after the name is in
  };
  const Case cases[] = {{"let go", true}, {"held throughout", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetGame();
    headless = installHeadlessServices(13);
    const std::string journal = (folder / (std::string(c.name) + ".rec")).string();
    GameRecording recording;
    std::string error;
    ASSERT_TRUE(recording.start(journal, 6, JournalPlayerKind::Person, error)) << error;
    const std::string scores = (folder / (std::string("scores-") + c.name)).string();
    extras = PlayerExtras{};
    extras.scoresPath = scores;
    extras.defaultName = "kim";
    int holder = ::open((scores + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    RunOptions options;
    options.seed = 6;
    const auto start = std::chrono::steady_clock::now();
    const int confirmedAt = 6;  // the frame that takes the Enter pressed after frame 5
    int frame = 0;
    testing::internal::CaptureStderr();
    options.afterFrame = [&]() {
      recording.frameEnd();
      ++frame;
      if (frame == 3) loseTheLastBall(900);
      if (frame == 5) {
        EXPECT_TRUE(extras.keysTaken());
        headless.input->pressKey(kKeyEnter);
      }
      if (frame == confirmedAt) {
        // The table shows with the entry while the save waits.
        EXPECT_EQ(extras.stage, PlayerExtras::Stage::Table);
        EXPECT_EQ(extras.markedPlace, 0);
        EXPECT_TRUE(contains(textsOfLastFrame(), " 1. kim"));
        EXPECT_FALSE(fs::exists(scores));
        EXPECT_TRUE(extras.unsavedScores.empty());
      }
      if (c.letGo && frame == confirmedAt + 3) {
        ::close(holder);
        holder = -1;
      }
      if (c.letGo) return frame < confirmedAt + 6;
      // Held: until the entry is given up for the next save (a bound in case it never is).
      return extras.unsavedScores.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60);
    };
    EXPECT_EQ(runGame(options), 0);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(recording.finish(error)) << error;
    const std::string recorded = stateDumpJson(frame);
    if (c.letGo) {
      EXPECT_EQ(said, "");
      EXPECT_TRUE(extras.unsavedScores.empty());
      const ScoreFileResult kept = readScores(scores);
      ASSERT_EQ(kept.table.entries().size(), 1u);
      EXPECT_EQ(kept.table.entries()[0].name, "kim");
    } else {
      // One line, at the end of the three seconds; the entry waits for the next save.
      size_t lines = 0;
      for (size_t at = said.find("cannot lock"); at != std::string::npos; at = said.find("cannot lock", at + 1))
        ++lines;
      EXPECT_EQ(lines, 1u) << said;
      EXPECT_NE(said.find("kept until the next save"), std::string::npos) << said;
      ASSERT_EQ(extras.unsavedScores.size(), 1u);
      EXPECT_FALSE(fs::exists(scores));
      ::close(holder);
      holder = -1;
      const ScoreFileResult next = addScore(scores, ScoreEntry("ann", 500, 1, "", 7), &extras.unsavedScores);
      EXPECT_TRUE(next.saved) << next.warning;
      const ScoreFileResult kept = readScores(scores);
      ASSERT_EQ(kept.table.entries().size(), 2u);
      EXPECT_EQ(kept.table.entries()[0].name, "kim");
      EXPECT_EQ(kept.table.entries()[1].name, "ann");
    }
    if (holder >= 0) ::close(holder);

    // The replay keeps no scores: the game asks the same questions all the same.
    const std::string replayed = replayedState(journal, [](int frames) {
      if (frames == 3) loseTheLastBall(900);
    });
    EXPECT_TRUE(replayed == recorded) << "the replay ended in another state";
  }
}

// Before a person's first serve a line near the paddle says what to do; it
// fades once the ball is away. Games of the built-in player show none.
// On the game-over table a row that cannot be watched says why at once, on
// the screen, instead of starting a watch: a row whose journal went missing,
// and a row whose journal failed when it was watched (not offered again).
TEST_F(PlayerExtrasTest, ARowThatCannotBeWatchedSaysWhyOnTheTable) {
  const std::string scores = (folder / "scores").string();
  const FileContent journal = [](std::FILE* file) {
    return std::fputs("brickfall-journal 4\nseed 1\nvariables\nend 0\n", file) >= 0;
  };
  ASSERT_TRUE(addScore(scores, ScoreEntry("gone", 5000, 2, "", 1), nullptr, journal).saved);
  ASSERT_TRUE(addScore(scores, ScoreEntry("fails", 4000, 2, "", 1), nullptr, journal).saved);
  fs::remove(keptGamePath(scores, readScores(scores).table.entries()[0].game));
  extras.scoresPath = scores;
  extras.defaultName = "kim";
  int watches = 0;
  extras.watchEntry = [&](const ScoreEntry&, const std::string&) -> std::string {
    ++watches;
    return "the replay went another way at frame 3";
  };
  RunOptions options;
  options.seed = 4;
  options.maxFrames = 40;
  std::vector<std::string> missing, failed, again;
  int frame = 0;
  options.afterFrame = [&]() {
    ++frame;
    if (frame == 5) loseTheLastBall(900);
    if (frame == 7) headless.input->pressKey(kKeyEnter);
    // The new row is third; Up twice picks the first.
    if (frame == 10) {
      headless.input->pressKey(kKeyUp);
      headless.input->pressKey(kKeyUp);
      headless.input->pressKey(kKeyW);
    }
    if (frame == 12) {
      missing = textsOfLastFrame();
      headless.input->pressKey(kKeyDown);
      headless.input->pressKey(kKeyW);
    }
    if (frame == 14) {
      failed = textsOfLastFrame();
      headless.input->pressKey(kKeyW);
    }
    if (frame == 16) again = textsOfLastFrame();
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  EXPECT_TRUE(contains(missing, "Row 1 cannot be watched: its journal is missing")) << ::testing::PrintToString(missing);
  EXPECT_TRUE(contains(failed, "Row 2 cannot be watched: the replay went another way at frame 3"))
      << ::testing::PrintToString(failed);
  EXPECT_EQ(watches, 1) << "a row whose game failed is not watched again";
  EXPECT_TRUE(contains(again, "Row 2 cannot be watched: the replay went another way at frame 3"));
  EXPECT_FALSE(extras.table.entries()[1].watchable);
}

TEST_F(PlayerExtrasTest, AHintNearThePaddleUntilTheFirstServe) {
  const std::string hint = "Click to serve  \xc2\xb7  F1: controls and capsules";
  extras.showHints = true;
  startFirstLevel(3);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(runFrame());
  EXPECT_TRUE(contains(textsOfLastFrame(), hint));
  headless.input->click(kMouseLeft);
  ASSERT_TRUE(runFrame());
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(extras.served);
  for (int i = 0; i < 60; ++i) ASSERT_TRUE(runFrame());
  EXPECT_FALSE(contains(textsOfLastFrame(), hint));

  resetGame();
  extras = PlayerExtras{};
  startFirstLevel(3);
  ASSERT_TRUE(runFrame());
  EXPECT_FALSE(contains(textsOfLastFrame(), hint));
}

// Where a draw call lands on the screen: an image centred on its handle
// (the game's pictures have their handles in the middle), text 8x16 a character.
struct Rect {
  float left, top, right, bottom;
};
Rect rectOf(const DrawCall& c) {
  if (c.kind == DrawCall::Kind::Text)
    return {c.x, c.y, c.x + 8.0f * float(characterCount(c.text)), c.y + 16.0f};
  const float w = float(imageWidth(c.image)) * c.state.scaleX, h = float(imageHeight(c.image)) * c.state.scaleY;
  return {c.x - w / 2.0f, c.y - h / 2.0f, c.x + w / 2.0f, c.y + h / 2.0f};
}

// The text starting with `text` in `calls` stands on a plate: the two draws
// just before it are the plate's lighter edge and its dark face, one pixel in,
// covering the text, `opacity` times as opaque as the text.
::testing::AssertionResult standsOnPlate(const std::vector<DrawCall>& calls, const std::string& text,
                                         float opacity) {
  size_t at = 0;
  while (at < calls.size() && !(calls[at].kind == DrawCall::Kind::Text && calls[at].text.rfind(text, 0) == 0)) ++at;
  if (at == calls.size()) return ::testing::AssertionFailure() << "'" << text << "' is not drawn";
  if (at < 2) return ::testing::AssertionFailure() << "nothing is drawn under '" << text << "'";
  const DrawCall& words = calls[at];
  const DrawCall& face = calls[at - 1];
  const DrawCall& edge = calls[at - 2];
  for (const DrawCall* part : {&edge, &face})
    if (part->kind != DrawCall::Kind::Image || part->state.blend != kBlendAlpha ||
        std::abs(part->state.alpha - opacity * words.state.alpha) > 1e-4f || part->state.rotation != 0.0f)
      return ::testing::AssertionFailure() << "no plate under '" << text << "' (alpha " << part->state.alpha
                                           << " for text at " << words.state.alpha << ")";
  const auto brightness = [](const DrawState& s) { return int(s.red) + int(s.green) + int(s.blue); };
  if (brightness(face.state) > 3 * 32)
    return ::testing::AssertionFailure() << "the plate under '" << text << "' is not dark";
  if (brightness(edge.state) < brightness(face.state) + 3 * 60)
    return ::testing::AssertionFailure() << "the plate's edge is not lighter than its face";
  const Rect t = rectOf(words), f = rectOf(face), e = rectOf(edge);
  if (f.left > t.left - 2 || f.top > t.top || f.right < t.right + 2 || f.bottom < t.bottom)
    return ::testing::AssertionFailure() << "the plate does not cover '" << text << "'";
  for (const float inset : {f.left - e.left, f.top - e.top, e.right - f.right, e.bottom - f.bottom})
    if (std::abs(inset - 1.0f) > 1e-3f) return ::testing::AssertionFailure() << "the edge is not one pixel wide";
  return ::testing::AssertionSuccess();
}

// The notes, the serve hint, the daily label and the seed line were white text
// over whatever was there: over white bricks (or the paddle) they could not be read.
TEST_F(PlayerExtrasTest, NotesHintsAndTheDailyLabelStandOnADarkPlate) {
  const std::string hint = "Click to serve  \xc2\xb7  F1: controls and capsules";
  struct Case {
    const char* name;
    std::function<void()> before;  // on the fresh extras, before the level starts
    std::function<void()> act;     // after the first frame
    int frames;                    // run after act
    const char* text;
  } cases[] = {
      {"music key", [] {}, [&] { headless.input->pressKey(kKeyM); }, 2, "Music off"},
      {"volume key", [] {}, [&] { headless.input->pressKey(kKeyMinus); }, 2, "Volume 90 %"},
      {"screen key",
       [&] {
         extras.screenSwitches = true;
         headless.display->screenSwitches = true;
       },
       [&] { headless.input->pressKey(kKeyF11); }, 2, "Window"},
      {"serve hint", [&] { extras.showHints = true; }, [] {}, 1, hint.c_str()},
      {"daily label in play", [&] { extras.dailyDate = "2026-12-17"; }, [] {}, 1, "Daily 2026-12-17"},
      {"daily label paused", [&] { extras.dailyDate = "2026-12-17"; },
       [&] { headless.input->pressKey(kKeyPause); }, 1, "Daily 2026-12-17"},
      {"daily label at game over", [&] { extras.dailyDate = "2026-12-17"; }, [] { loseTheLastBall(10); }, 1,
       "Daily 2026-12-17"},
      {"assist label in play", [&] { extras.assist = 80; }, [] {}, 1, "Assist 80 %"},
      {"assist label under the daily label", [&] {
         extras.assist = 60;
         extras.dailyDate = "2026-12-17";
       },
       [] {}, 1, "Assist 60 %"},
      {"seed line paused", [] {}, [&] { headless.input->pressKey(kKeyPause); }, 1, "Seed 3"},
      {"seed line at game over", [] {}, [] { loseTheLastBall(10); }, 1, "Seed 3"},
      {"note at game over", [] {},
       [&] {
         loseTheLastBall(10);
         headless.input->pressKey(kKeyS);
       },
       2, "Effects off"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetGame();
    extras = PlayerExtras{};
    c.before();
    startFirstLevel(3);
    ASSERT_TRUE(runFrame());
    c.act();
    for (int i = 0; i < c.frames; ++i) ASSERT_TRUE(runFrame());
    EXPECT_TRUE(standsOnPlate(headless.display->lastFrame(), c.text, kPlateOpacity));
  }

  // The assist label stands in the HUD's corner like the daily label, and
  // below it when both show, their plates (20 pixels high) clear of each
  // other; a plain game shows none.
  for (const char* daily : {"", "2026-12-17"}) {
    for (int assist : {100, 70}) {
      SCOPED_TRACE(std::string("daily '") + daily + "', assist " + std::to_string(assist));
      resetGame();
      extras = PlayerExtras{};
      extras.dailyDate = daily;
      extras.assist = assist;
      startFirstLevel(3);
      ASSERT_TRUE(runFrame());
      float dailyY = -1.0f, assistY = -1.0f;
      for (const DrawCall& call : headless.display->lastFrame()) {
        if (call.kind != DrawCall::Kind::Text) continue;
        if (call.text.rfind("Daily ", 0) == 0) dailyY = call.y;
        if (call.text.rfind("Assist", 0) == 0) {
          EXPECT_EQ(call.text, "Assist 70 %");
          EXPECT_FLOAT_EQ(call.x + 8.0f * float(call.text.size()), 636.0f);
          assistY = call.y;
        }
      }
      EXPECT_EQ(assistY < 0.0f, assist == 100);
      if (assist == 100) continue;
      EXPECT_GE(assistY, 32.0f);  // below the force text's plate, like the daily label
      if (*daily) {
        EXPECT_GE(assistY - dailyY, 20.0f);
      }
    }
  }

  // The note's plate fades with it.
  resetGame();
  extras = PlayerExtras{};
  startFirstLevel(3);
  headless.input->pressKey(kKeyS);
  ASSERT_TRUE(runFrame());
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(runFrame());
  std::vector<DrawCall> fading = headless.display->lastFrame();
  EXPECT_TRUE(standsOnPlate(fading, "Effects off", kPlateOpacity));
  for (const DrawCall& call : fading)
    if (call.kind == DrawCall::Kind::Text && call.text == "Effects off") {
      EXPECT_LT(call.state.alpha, 0.7f);
    }
}

// A paused game draws no frames, so the sound and screen keys changed their
// settings without a sign. Now each shows its note on the paused picture at
// once, on an opaque plate as wide as any note (it hides the note before it),
// and nothing else of the picture is drawn again.
TEST_F(PlayerExtrasTest, KeysPressedWhilePausedShowTheirNoteOnThePausedPicture) {
  extras.screenSwitches = true;
  headless.display->screenSwitches = true;
  startFirstLevel(3);
  ASSERT_TRUE(runFrame());
  headless.input->pressKey(kKeyP);
  ASSERT_TRUE(runFrame());
  ASSERT_EQ(game().paused, 1);
  const struct {
    int key;
    const char* note;
  } steps[] = {{kKeyM, "Music off"},       {kKeyS, "Effects off"}, {kKeyMinus, "Volume 90 %"},
               {kKeyPlus, "Volume 100 %"}, {kKeyF11, "Window"},    {kKeyM, "Music on"}};
  float plateLeft = 0, plateRight = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.note);
    headless.display->clear();
    const int flips = headless.display->flips();
    headless.input->pressKey(step.key);
    ASSERT_TRUE(runFrame());
    EXPECT_EQ(game().paused, 1);
    EXPECT_EQ(headless.display->flips(), flips + 1);
    const std::vector<DrawCall> shown = headless.display->lastFrame();
    ASSERT_EQ(shown.size(), 3u);  // the plate's edge and face, and the note
    EXPECT_TRUE(standsOnPlate(shown, step.note, 1.0f));
    EXPECT_EQ(shown[2].state.alpha, 1.0f);
    // Every note's plate is the same: each hides the one before.
    if (plateRight == 0) {
      plateLeft = rectOf(shown[0]).left;
      plateRight = rectOf(shown[0]).right;
    }
    EXPECT_FLOAT_EQ(rectOf(shown[0]).left, plateLeft);
    EXPECT_FLOAT_EQ(rectOf(shown[0]).right, plateRight);
  }
  // Paused frames without a key still draw nothing.
  headless.display->clear();
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(headless.display->calls().empty());

  // The help covers the game: a note of the frame that opens it stays off it.
  headless.input->pressKey(kKeyF1);
  headless.input->pressKey(kKeyM);
  ASSERT_TRUE(runFrame());
  EXPECT_TRUE(extras.helpShown);
  EXPECT_TRUE(contains(textsOfLastFrame(), "Controls"));
  EXPECT_FALSE(contains(textsOfLastFrame(), "Music"));
}

// The note of a paused game is drawn from the keys' answers alone, without
// asking the clock: a journal of a game with keys pressed while paused replays
// exactly, and the replay shows the same note while paused.
TEST_F(PlayerExtrasTest, AGameWithSoundKeysPressedWhilePausedReplaysExactly) {
  const std::string journal = (folder / "paused-keys.rec").string();
  GameRecording recording;
  std::string error;
  ASSERT_TRUE(recording.start(journal, 5, JournalPlayerKind::Person, error)) << error;
  RunOptions options;
  options.seed = 5;
  options.maxFrames = 240;
  int frame = 0;
  bool noteWhilePaused = false;
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    if (frame == 10) headless.input->click(kMouseLeft);
    if (frame == 30 || frame == 120) headless.input->pressKey(kKeyP);
    if (frame == 60) headless.input->pressKey(kKeyM);
    if (frame == 61) noteWhilePaused = game().paused == 1 && contains(textsOfLastFrame(), "Music off");
    if (frame == 90) headless.input->pressKey(kKeyS);
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  ASSERT_TRUE(recording.finish(error)) << error;
  EXPECT_TRUE(noteWhilePaused);
  const std::string recorded = stateDumpJson(240);

  bool replayedNote = false;
  const std::string replayed = replayedState(journal, [&](int frames) {
    if (frames == 61) {
      for (const DrawCall& call : headless.display->lastFrame())
        replayedNote = replayedNote || (game().paused == 1 && call.text == "Music off");
    }
  });
  EXPECT_EQ(replayed, recorded);
  EXPECT_TRUE(replayedNote);
}

TEST_F(PlayerExtrasTest, AGameWithSoundKeysAPauseAndAPlayAgainReplaysExactly) {
  const std::string journal = (folder / "keys.rec").string();
  GameRecording recording;
  std::string error;
  ASSERT_TRUE(recording.start(journal, 5, JournalPlayerKind::Person, error)) << error;
  // The game played again takes a fresh seed, as in a window.
  headless.input->answerFreshSeeds({424242});
  RunOptions options;
  options.seed = 5;
  options.maxFrames = 2600;
  extras.scoresPath = (folder / "scores").string();
  extras.defaultName = "ann";
  int frame = 0, gameOverFrame = -1;
  options.afterFrame = [&]() {
    recording.frameEnd();
    ++frame;
    const GameState& g = game();
    // Serves with the paddle far right and leaves it there, so balls are lost.
    headless.input->setPointer(600, 240);
    if (frame % 90 == 30 && g.lives > 0) headless.input->click(kMouseLeft);
    if (frame == 20) headless.input->pressKey(kKeyM);
    if (frame == 25) headless.input->pressKey(kKeyMinus);
    if (frame == 30 || frame == 45) headless.input->pressKey(kKeyP);
    if (frame == 60) headless.input->pressKey(kKeyF1);
    if (frame == 65) headless.input->pressKey(kKeyAny);
    if (g.lives == 0 && gameOverFrame < 0) gameOverFrame = frame;
    if (gameOverFrame > 0 && frame == gameOverFrame + 2) {
      headless.input->type("zed");
      headless.input->pressKey(kKeyEnter);
    }
    if (gameOverFrame > 0 && frame == gameOverFrame + 90) headless.input->click(kMouseLeft);
    return true;
  };
  ASSERT_EQ(runGame(options), 0);
  ASSERT_TRUE(recording.finish(error)) << error;
  const std::string recorded = stateDumpJson(2600);
  ASSERT_GT(gameOverFrame, 0);
  EXPECT_EQ(game().seed, 424242);  // the second game, on a seed of its own

  // A replay keeps no scores.
  EXPECT_EQ(replayedState(journal), recorded);
  EXPECT_EQ(game().seed, 424242);
}


// Escape in play opens the player's menu, which the program shows outside the
// game's journaled input: the visit is a pause (the game stands still), and
// only the choice is journaled. Each choice does what it says (a score that
// makes the table is entered first, then the game-over screen's own menu
// answers), and a replay, which shows no menu, ends in the same state.
TEST_F(PlayerExtrasTest, AMenuVisitIsAPauseAndOnlyItsChoiceIsJournaled) {
  struct Case {
    const char* name;
    int choice;       // what the player picks in the menu in play
    int score;        // the score when Escape is pressed
    int endsAfter;    // frames after the Escape's frame until the game ends, -1: it goes on
    bool playsAgain;  // a new game follows
  };
  const Case cases[] = {
      {"resume", kMenuChoiceCarryOn, 800, -1, false},
      {"leave without points", kMenuChoiceLeave, 0, 0, false},
      {"leave with a table score", kMenuChoiceLeave, 800, 2, false},
      {"a new game without points", kMenuChoiceNextGame, 0, 0, true},
      {"a new game after the name", kMenuChoiceNextGame, 800, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetGame();
    headless = installHeadlessServices(13);
    const std::string journal = (folder / (std::string(c.name) + ".rec")).string();
    GameRecording recording;
    std::string error;
    ASSERT_TRUE(recording.start(journal, 9, JournalPlayerKind::Person, error)) << error;
    extras = PlayerExtras{};
    const std::string scores = (folder / (std::string("scores-") + c.name)).string();
    extras.scoresPath = scores;
    extras.defaultName = "kim";
    std::vector<PlayerExtras::MenuPlace> visits;
    int pausedInMenu = -1;
    extras.openMenu = [&](PlayerExtras::MenuPlace place) {
      visits.push_back(place);
      if (place == PlayerExtras::MenuPlace::InPlay) pausedInMenu = game().paused;
      // The game-over screen's menu goes on the way the player chose in play.
      if (place == PlayerExtras::MenuPlace::GameOver)
        return c.choice == kMenuChoiceNextGame ? kMenuChoiceNextGame : kMenuChoiceLeave;
      return c.choice;
    };
    RunOptions options;
    options.seed = 9;
    options.maxFrames = 30;
    const int escapeAt = 8;
    int frame = 0, endedAt = -1;
    bool playsAgain = false;
    float ballY = 0.0f;
    auto firstBallY = [] {
      auto balls = game().ballList.enumerator();
      const auto ball = balls.hasNext() ? balls.nextObject() : nullptr;
      return ball ? static_cast<const Ball&>(*ball).y : 0.0f;
    };
    options.afterFrame = [&]() {
      GameState& g = game();
      recording.frameEnd();
      ++frame;
      if (g.exitFrameLoop == 1 && endedAt < 0) {
        endedAt = frame;
        playsAgain = extras.playAgain();
      }
      if (frame == 3) headless.input->click(kMouseLeft);  // the serve
      if (frame == escapeAt - 1) {
        g.score = c.score;
        headless.input->pressKey(kKeyEscape);
        ballY = firstBallY();
      }
      if (frame == escapeAt && c.endsAfter < 0) {
        EXPECT_EQ(g.paused, 0) << "play goes on";
        EXPECT_GT(g.lives, 0);
        EXPECT_LT(std::abs(firstBallY() - ballY), 20.0f) << "the ball goes on from where it stood";
      }
      if (frame == escapeAt + 1 && c.endsAfter > 0) {
        EXPECT_TRUE(extras.keysTaken()) << "the name comes first";
        headless.input->pressKey(kKeyEnter);
      }
      return true;
    };
    EXPECT_EQ(runGame(options), 0);
    ASSERT_TRUE(recording.finish(error)) << error;
    ASSERT_FALSE(visits.empty());
    EXPECT_EQ(visits[0], PlayerExtras::MenuPlace::InPlay);
    EXPECT_EQ(pausedInMenu, 1) << "the menu is a pause";
    EXPECT_EQ(visits.size(), c.endsAfter > 0 ? 2u : 1u);
    EXPECT_EQ(endedAt, c.endsAfter < 0 ? -1 : escapeAt + c.endsAfter);
    EXPECT_EQ(playsAgain, c.playsAgain);
    const ScoreFileResult kept = readScores(scores);
    EXPECT_EQ(kept.table.entries().size(), c.endsAfter > 0 ? 1u : 0u);
    const std::string recorded = stateDumpJson(frame);
    // The replay shows no menu: the journal answers with the recorded choices.
    const std::string replayed = replayedState(journal, [&](int frames) {
      if (frames == escapeAt - 1) game().score = c.score;
    });
    EXPECT_TRUE(replayed == recorded) << "the replay ended in another state";
  }
}

}  // namespace
}  // namespace bf::test
