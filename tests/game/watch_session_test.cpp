// Watching a kept game in a window, driven by a viewer whose every pump of
// the window's events is scripted: a stop signal ends the watch in every state
// (playing, paused by the viewer, the watched game in its help, its last frame
// waiting), from the command line or from the game-over table; the viewer's
// keys show in the label at once, also while the watched game stands still;
// the label hides no text of the game; skipped frames that leave the game
// still (its help, its pause) reach the screen at every speed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/journal_session.h"
#include "app/watch_session.h"
#include "game/run.h"
#include "game_fixture.h"
#include "platform/platform.h"
#include "platform/stop_signals.h"
#include "player/name_text.h"
#include "state/game_state.h"

namespace fs = std::filesystem;

namespace bf::test {
namespace {

// The viewer's window: a script runs at each pump (the moment a window reads its events).
class ScriptedViewer : public ScriptedInput {
 public:
  void pump() override {
    ++pumps;
    if (script) script(pumps);
  }
  std::function<void(int)> script;
  int pumps = 0;
};

// The recorded game: served at frame 10 with the paddle far right, so the
// ball is lost; F1 shows the controls in frame 41, Right the capsules in 71,
// Space plays on in 121; M shows a note in 131; P pauses in 151 and plays on
// in 181 (odd frames, which 2x to 8x do not show); served again every 90
// frames until the game is over, whose screen stays 60 frames. A key pressed
// after a frame acts in the next.

class WatchSessionTest : public HeadlessGameTest {
 protected:
  void SetUp() override {
    HeadlessGameTest::SetUp();
    folder = fs::temp_directory_path() / ("brickfall-watch-session-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    journal = (folder / "game.rec").string();
    headless.clock->setMsPerShownFrame(13);
    extras.defaultName = "ann";
    const Services before = services();
    const int startMs = headless.clock->milliseconds();
    GameRecording recording;
    std::string error;
    ASSERT_TRUE(recording.start(journal, 5, JournalPlayerKind::Person, error)) << error;
    RunOptions options;
    options.seed = 5;
    options.maxFrames = 20000;
    int frame = 0, overAt = -1;
    options.afterFrame = [&]() {
      recording.frameEnd();
      ++frame;
      headless.input->setPointer(600, 240);
      const std::pair<int, int> keys[] = {{40, kKeyF1}, {70, kKeyRight}, {120, kKeySpace},
                                          {130, kKeyM}, {150, kKeyP},     {180, kKeyP}};
      for (const auto& [at, key] : keys)
        if (frame == at) headless.input->pressKey(key);
      if (frame % 90 == 10 && game().lives > 0) headless.input->click(kMouseLeft);
      if (game().lives == 0 && overAt < 0) overAt = frame;
      return overAt < 0 || frame < overAt + 60;
    };
    ASSERT_EQ(runGame(options), 0);
    ASSERT_GT(overAt, 200) << "the recorded game ended before its help and pause";
    ASSERT_TRUE(recording.finish(error)) << error;
    frames = frame;
    recordedMs = headless.clock->milliseconds() - startMs;
    services() = before;
    resetGame();
    headless.display->clear();
    headless.display->setLimit(2000000);
  }
  void TearDown() override {
    clearStopSignal();
    fs::remove_all(folder);
    HeadlessGameTest::TearDown();
  }
  // Watches the recorded game with `viewer` at its window; `open`: from the
  // game-over table of a game in play; `live`: the last frame waits.
  // `unseen`: the frames before the game (a run's earlier games).
  WatchEnd watch(ScriptedViewer& viewer, bool open, bool live = true,
                 const std::string& label = "REPLAY  ann  100", int unseen = 0) {
    auto shared = std::shared_ptr<ScriptedViewer>(&viewer, [](ScriptedViewer*) {});
    const WatchSource source{shared, headless.clock, live, open};
    std::string error;
    const WatchEnd end = watchGame(WatchRequest{journal, label, unseen, ""}, source, extras, error);
    EXPECT_NE(end, WatchEnd::Failed) << error;
    return end;
  }
  // The label text drawn for the last frame the screen showed ("" for none).
  std::string lastShownLabel() const {
    std::string drawn, shown;
    for (const DrawCall& call : headless.display->calls()) {
      if (call.kind == DrawCall::Kind::Text && call.text.rfind("REPLAY", 0) == 0) drawn = call.text;
      if (call.kind == DrawCall::Kind::Flip) shown = drawn;
    }
    return shown;
  }
  fs::path folder;
  std::string journal;
  int frames = 0;
  int recordedMs = 0;  // the recorded game's length on its clock
};

// A watch used to hear a stop signal only while its game was running: paused
// by the viewer, or on its last frame (watched to the end), it waited for a
// key, a click or the window's close, so SIGTERM and SIGHUP went unheard
// until then. The script sends the signal in each state, and presses Escape
// 500 pumps later should the watch not have ended; it must end at once as
// for a closed window (the program then leaves through its own exit path).
TEST_F(WatchSessionTest, AStopSignalEndsTheWatchInEveryState) {
  installStopSignals();
  // The pumps of the whole game, from a watch whose last frame does not wait.
  int wholeGame = 0;
  {
    ScriptedViewer viewer;
    ASSERT_EQ(watch(viewer, false, false), WatchEnd::Finished);
    wholeGame = viewer.pumps;
  }
  struct Case {
    const char* state;
    // True at the pump the signal is sent; may press the viewer's keys before.
    std::function<bool(ScriptedViewer&, int)> ready;
  };
  int helpSeen = 0;
  const Case cases[] = {
      {"playing", [](ScriptedViewer&, int pump) { return pump == 30 && game().paused == 0; }},
      {"paused by the viewer",
       [](ScriptedViewer& viewer, int pump) {
         if (pump == 30) viewer.pressKey(kKeySpace);
         return pump == 60;
       }},
      {"the watched game in its help",
       [&helpSeen](ScriptedViewer&, int pump) {
         if (game().paused == 1 && helpSeen == 0) helpSeen = pump;
         return helpSeen > 0 && pump == helpSeen + 10;
       }},
      {"its last frame, watched to the end", [&](ScriptedViewer&, int pump) { return pump == wholeGame + 20; }},
  };
  const int signals[] = {SIGTERM, SIGINT, SIGHUP};
  int sent = 0;
  for (const Case& c : cases) {
    for (const bool open : {false, true}) {
      const int signal = signals[sent++ % 3];
      SCOPED_TRACE(std::string(c.state) + (open ? ", from the game-over table" : ", from the command line") +
                   ", " + strsignal(signal));
      helpSeen = 0;
      int signalledAt = -1;
      ScriptedViewer viewer;
      viewer.script = [&](int pump) {
        if (signalledAt < 0 && c.ready(viewer, pump)) {
          signalledAt = pump;
          std::raise(signal);
        }
        if (signalledAt > 0 && pump == signalledAt + 500) viewer.pressKey(kKeyEscape);
      };
      const WatchEnd end = watch(viewer, open);
      ASSERT_GT(signalledAt, 0) << "the state was never reached";
      EXPECT_EQ(end, WatchEnd::WindowClosed);
      EXPECT_LE(viewer.pumps - signalledAt, 3) << "the watch went on after the signal";
      clearStopSignal();
    }
  }
}

// The viewer's keys used to wait for the watched game's next frame: while it
// showed its help (or its pause) nothing was shown, so three presses of Right
// showed nothing, then jumped from 1x to 8x when the help ended. Each key is
// now in the label on the screen before the next pump, at any moment.
TEST_F(WatchSessionTest, TheViewersKeysShowAtOnceWhileTheWatchedGameStandsStill) {
  struct Step {
    int key;
    const char* shows;
  };
  const Step steps[] = {{kKeyRight, "2x"}, {kKeyRight, "4x"}, {kKeyRight, "8x"},
                        {kKeySpace, "paused"}, {kKeyLeft, "paused"}, {kKeySpace, "4x"}};
  size_t next = 0;
  int helpSeen = 0, pressedAt = 0;
  std::vector<std::string> shown;
  ScriptedViewer viewer;
  viewer.script = [&](int pump) {
    if (helpSeen == 0 && game().paused == 1) helpSeen = pump;
    if (helpSeen == 0 || next == std::size(steps)) return;
    // A frame of the recorded game pumps about four times; the check comes
    // a few frames after the key, the game still in its help.
    if (pressedAt > 0 && pump == pressedAt + 12) {
      EXPECT_EQ(game().paused, 1) << "the watched game's help ended before key " << next + 1;
      shown.push_back(lastShownLabel());
      ++next;
      pressedAt = 0;
    } else if (pressedAt == 0 && pump > helpSeen + 4) {
      viewer.pressKey(steps[next].key);
      pressedAt = pump;
    }
  };
  EXPECT_EQ(watch(viewer, false, false), WatchEnd::Finished);
  ASSERT_EQ(shown.size(), std::size(steps)) << "the watched game's help was never reached";
  for (size_t i = 0; i < std::size(steps); ++i)
    EXPECT_NE(shown[i].find(std::string("  ") + steps[i].shows), std::string::npos)
        << "after key " << i + 1 << " the screen shows '" << shown[i] << "'";
}

// One line of text on the 640x480 screen, as the 8x16 font draws it.
struct TextBox {
  float left, top, right, bottom;
  bool meets(const TextBox& other) const {
    return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
  }
};
TextBox boxOf(const DrawCall& call) {
  return {call.x, call.y, call.x + 8.0f * float(characterCount(call.text)), call.y + 16.0f};
}

// The label ("REPLAY  name  score  speed" in the bottom-left corner) covered
// the last line of the capsules' help page and the game-over screen's line.
// Over a whole watched game (play, its help's two pages, a note, its pause,
// its game-over screen) at every speed, and with the longest label a row can
// have, no text the game drew meets the label's box.
TEST_F(WatchSessionTest, TheLabelCoversNoTextOfTheWatchedGame) {
  const std::string longest = "REPLAY  " + std::string(kScoreNameLength, 'W') + "  2147483647";
  for (int faster = 0; faster < 4; ++faster) {
    SCOPED_TRACE(std::to_string(faster) + " times faster");
    headless.display->clear();
    ScriptedViewer viewer;
    viewer.script = [&](int pump) {
      if (pump == 1)
        for (int i = 0; i < faster; ++i) viewer.pressKey(kKeyRight);
    };
    EXPECT_EQ(watch(viewer, false, false, longest), WatchEnd::Finished);
    const std::vector<DrawCall>& calls = headless.display->calls();
    std::vector<TextBox> labels;
    std::vector<std::string> seen;
    for (const DrawCall& call : calls)
      if (call.kind == DrawCall::Kind::Text && call.text.rfind("REPLAY", 0) == 0) labels.push_back(boxOf(call));
    ASSERT_FALSE(labels.empty());
    for (const DrawCall& call : calls) {
      if (call.kind != DrawCall::Kind::Text || call.text.rfind("REPLAY", 0) == 0 || call.text[0] == '\x7f') continue;
      seen.push_back(call.text);
      for (const TextBox& label : labels) {
        // The label's box reaches a glyph's width past its text.
        const TextBox box{label.left - 4.0f, label.top - 1.0f, label.right + 4.0f, label.bottom + 1.0f};
        EXPECT_FALSE(box.meets(boxOf(call))) << "'" << call.text << "' at " << call.x << "," << call.y;
        if (box.meets(boxOf(call))) return;
      }
    }
    // The screens the game showed, so the check saw them all.
    for (const std::string start : {"Score: ", "Controls", "Capsules: ", "P a u s e", "Music o", "Game Over "}) {
      bool drawn = false;
      for (const std::string& text : seen) drawn = drawn || text.rfind(start, 0) == 0;
      EXPECT_TRUE(drawn) << "never drawn: " << start;
    }
  }
}

// At 2x to 8x, the frames between shown ones go to no screen. The frame that
// opened the help (or paused) was often such a frame, and the game draws
// nothing more while it stands still, so the help never showed. Those
// frames now show when the game goes still after them.
TEST_F(WatchSessionTest, AtEverySpeedTheHelpAndThePauseReachTheScreen) {
  for (int faster = 0; faster < 4; ++faster) {
    SCOPED_TRACE(std::to_string(faster) + " times faster");
    headless.display->clear();
    ScriptedViewer viewer;
    viewer.script = [&](int pump) {
      if (pump == 1)
        for (int i = 0; i < faster; ++i) viewer.pressKey(kKeyRight);
    };
    EXPECT_EQ(watch(viewer, false, false), WatchEnd::Finished);
    std::set<std::string> shown;
    std::vector<std::string> frame;
    for (const DrawCall& call : headless.display->calls()) {
      if (call.kind == DrawCall::Kind::Text) frame.push_back(call.text);
      if (call.kind == DrawCall::Kind::Flip) {
        shown.insert(frame.begin(), frame.end());
        frame.clear();
      }
    }
    for (const char* text : {"Controls", "P a u s e"}) EXPECT_EQ(shown.count(text), 1u) << "never shown: " << text;
    bool capsules = false;
    for (const std::string& text : shown) capsules = capsules || text.rfind("Capsules:", 0) == 0;
    EXPECT_TRUE(capsules) << "the capsules' page was never shown";
  }
}

// The replay keeps the recorded game's pace by the clock the watch gives it;
// that clock ran at the real clock's rate at every speed, so 2x to 8x only
// showed fewer frames of a game going by at 1x (and 1/2x was 1x), and a run's
// earlier games, unseen, took as long as they had been played. The watch's
// clock now runs at the speed's rate, and unseen frames take no time. Here
// the viewer's clock is virtual: how long the watch slept, in it, at each
// speed, from the start or with the first half unseen.
TEST_F(WatchSessionTest, EachSpeedPlaysTheGameAtItsRateAndUnseenFramesTakeNoTime) {
  struct Case {
    int faster;      // Right presses (negative: Left)
    double share;    // of the recorded length
    bool halfUnseen;
  };
  const Case cases[] = {{0, 1.0, false}, {1, 0.5, false}, {2, 0.25, false}, {3, 0.125, false},
                        {-1, 2.0, false}, {0, 0.5, true}, {2, 0.125, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.faster) + " presses" + (c.halfUnseen ? ", the first half unseen" : ""));
    ScriptedViewer viewer;
    viewer.script = [&](int pump) {
      if (pump != 1) return;
      for (int i = 0; i < std::abs(c.faster); ++i) viewer.pressKey(c.faster > 0 ? kKeyRight : kKeyLeft);
    };
    const int before = headless.clock->milliseconds();
    ASSERT_EQ(watch(viewer, false, false, "REPLAY  ann  100", c.halfUnseen ? frames / 2 : 0), WatchEnd::Finished);
    const double took = headless.clock->milliseconds() - before;
    EXPECT_NEAR(took / recordedMs, c.share, 0.1 * c.share) << took << " ms of " << recordedMs;
  }
}

}  // namespace
}  // namespace bf::test
