// The Input and Clock services of recording and replaying: recorders that pass
// every question on and log the answer in call order, and players that answer
// from a journal and notice when the game asks something else than was recorded.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "platform/journal/journal.h"
#include "platform/platform.h"
#include "platform/services.h"
#include "platform/stop_signals.h"

namespace bf {

// Passes everything to `inner` and logs each answer to `writer`.
class RecordingInput : public Input {
 public:
  RecordingInput(std::shared_ptr<Input> inner, std::shared_ptr<JournalWriter> writer)
      : inner_(std::move(inner)), writer_(std::move(writer)) {}
  void pump() override { inner_->pump(); }
  int mouseX() override { return log(Question::MouseX, 0, inner_->mouseX()); }
  int mouseY() override { return log(Question::MouseY, 0, inner_->mouseY()); }
  int mouseDown(int button) override {
    return log(Question::MouseDown, button, inner_->mouseDown(button));
  }
  int mouseHit(int button) override {
    return log(Question::MouseHit, button, inner_->mouseHit(button));
  }
  int keyHit(int key) override { return log(Question::KeyHit, key, inner_->keyHit(key)); }
  void flushMouse() override { inner_->flushMouse(); }
  void moveMouse(int x, int y) override { inner_->moveMouse(x, y); }
  // A stop signal is part of the answer the game acts on, so the journal keeps
  // it and a game ended by one replays to the same end.
  bool quitRequested() override {
    const bool quit = inner_->quitRequested() || stopSignalled();
    return log(Question::Quit, 0, quit) != 0;
  }
  // Not journaled: the next quit answer is, and a replay gives it from there.
  void clearQuitRequest() override { inner_->clearQuitRequest(); }
  int focusLost() override { return log(Question::FocusLost, 0, inner_->focusLost()); }
  int typedCharacter() override { return log(Question::Typed, 0, inner_->typedCharacter()); }
  int outsideFact(int question, int value) override {
    return log(Question::Fact, question, inner_->outsideFact(question, value));
  }
  void setTextInput(bool on) override { inner_->setTextInput(on); }
  int keysHit() override { return inner_->keysHit(); }
  void setPointerConfined(bool confined) override { inner_->setPointerConfined(confined); }
  void setInputOptions(const InputOptions& options) override { inner_->setInputOptions(options); }
  // Not journaled: the key hits it leads to are.
  void setMenuMode(bool on) override { inner_->setMenuMode(on); }
  std::string takePressedKeyName() override { return inner_->takePressedKeyName(); }

 private:
  int log(Question question, int argument, int value) {
    writer_->answer(Answer{question, argument, value});
    return value;
  }
  std::shared_ptr<Input> inner_;
  std::shared_ptr<JournalWriter> writer_;
};

class RecordingClock : public Clock {
 public:
  RecordingClock(std::shared_ptr<Clock> inner, std::shared_ptr<JournalWriter> writer)
      : inner_(std::move(inner)), writer_(std::move(writer)) {}
  int milliseconds() override {
    const int now = inner_->milliseconds();
    writer_->answer(Answer{Question::Clock, 0, now});
    return now;
  }
  void sleepMs(int ms) override { inner_->sleepMs(ms); }
  void sleepUntilPast(int targetMs) override { inner_->sleepUntilPast(targetMs); }
  void frameShown() override { inner_->frameShown(); }

 private:
  std::shared_ptr<Clock> inner_;
  std::shared_ptr<JournalWriter> writer_;
};

// Hands out a journal's answers in order, frame by frame, reading the frames
// from the journal's text as the game reaches them.
class JournalPlayer {
 public:
  explicit JournalPlayer(Journal journal);
  const Journal& journal() const { return journal_; }

  // The recorded answer to the game's next question. When the journal has
  // another question next (or no answer left in this frame) the replay has
  // diverged: that is kept for diverged(), and a stand-in answer that lets the
  // frame finish comes back (the clock moves on by 1 ms a reading).
  int answer(Question question, int argument);

  // Ends frame `frame` (1-based); false when the game asked fewer questions than were recorded.
  bool endFrame(int frame);
  // True once the game asked a question the journal did not have next.
  bool diverged() const { return !divergence_.empty(); }
  // What went wrong, in words: the frame, the question, the journal line.
  const std::string& divergence() const { return divergence_; }
  // The frame endFrame ended last, as recorded (its state hash and line), and
  // the check lines that follow it in the journal.
  const JournalFrame& endedFrame() const { return ended_; }
  const std::vector<JournalCheck>& checksAfterEndedFrame() const { return endedChecks_; }

 private:
  // Reads the next recorded frame (after the last, the end line's answers).
  void load();
  // The current frame's next answer not given yet; null when none is left.
  const Answer* nextAnswer();
  Journal journal_;
  JournalFrames frames_;
  JournalFrame current_, ended_;
  std::vector<JournalCheck> currentChecks_, endedChecks_;
  size_t run_ = 0, used_ = 0;  // the next answer: its run, and how many of it were given
  int frame_ = 0;     // frames ended so far
  int32_t clock_ = 0;  // the recorded clock's last reading
  int32_t lastClock_ = 0;
  int32_t lastX_ = 320, lastY_ = 240;
  std::string divergence_;
};

// Answers the game's input questions from the journal. `live` (may be null)
// is the real input, kept pumped so the window stays responsive.
class ReplayInput : public Input {
 public:
  ReplayInput(std::shared_ptr<JournalPlayer> player, std::shared_ptr<Input> live)
      : player_(std::move(player)), live_(std::move(live)) {}
  void pump() override {
    if (live_) live_->pump();
  }
  int mouseX() override { return player_->answer(Question::MouseX, 0); }
  int mouseY() override { return player_->answer(Question::MouseY, 0); }
  int mouseDown(int button) override { return player_->answer(Question::MouseDown, button); }
  int mouseHit(int button) override { return player_->answer(Question::MouseHit, button); }
  int keyHit(int key) override { return player_->answer(Question::KeyHit, key); }
  void flushMouse() override {}
  void moveMouse(int, int) override {}
  bool quitRequested() override { return player_->answer(Question::Quit, 0) != 0; }
  int focusLost() override { return player_->answer(Question::FocusLost, 0); }
  int typedCharacter() override { return player_->answer(Question::Typed, 0); }
  int outsideFact(int question, int value) override {
    // Version 1 journals asked only whether a name was wanted: their games
    // took the clock reading as their seed and left on Escape at once.
    if (question != kFactNameWanted && player_->journal().version < 2) return value;
    // Before version 3 the game-over table never took keys.
    if (question == kFactTableKeys && player_->journal().version < 3) return value;
    // Before version 4 the screen switch's result was not journaled.
    if (question == kFactScreenSwitched && player_->journal().version < 4) return value;
    // Before it, a closed window in play left at once.
    if (question == kFactCloseToTable && player_->journal().version < kJournalVersionCloseAsksName)
      return value;
    // Before it, Escape in play left (or showed the table) and the game-over
    // table played again on Enter or a click: the caller's value says so.
    if ((question == kFactMenuGame || question == kFactMenuChoice || question == kFactGameOverChoice) &&
        player_->journal().version < kJournalVersionMenu)
      return value;
    // Before it, every game was a plain one.
    if (question == kFactFairGame && player_->journal().version < kJournalVersionFair) return value;
    return player_->answer(Question::Fact, question);
  }
  // The viewer of a windowed replay closed its window or pressed Escape (the
  // game's own keys come from the journal, so the viewer's are free).
  bool live() const { return live_ != nullptr; }
  void setInputOptions(const InputOptions& options) override {
    if (live_) live_->setInputOptions(options);
  }
  // The game's keys come from the journal; the viewer's own input is told all the same.
  void setMenuMode(bool on) override {
    if (live_) live_->setMenuMode(on);
  }
  std::string takePressedKeyName() override { return live_ ? live_->takePressedKeyName() : ""; }
  bool viewerQuit() {
    if (!live_) return false;
    return live_->quitRequested() || live_->keyHit(kKeyEscape) != 0;
  }

 private:
  std::shared_ptr<JournalPlayer> player_;
  std::shared_ptr<Input> live_;
};

// Answers the clock from the journal. With `pace` (may be null, for a replay
// without a window) the replay keeps the recorded pace: no reading is handed
// to the game before as much real time has passed, since the first reading, as
// had passed in the recording. The game's sleeps become one real sleep to the
// moment the recorded clock passed their target, so a journal recorded
// headless (whose virtual clock naps 1 ms at a time) plays at its own speed
// too. A replay that falls behind (a slow machine) does not race to catch up.
class ReplayClock : public Clock {
 public:
  ReplayClock(std::shared_ptr<JournalPlayer> player, std::shared_ptr<Clock> pace)
      : player_(std::move(player)), pace_(std::move(pace)) {}
  int milliseconds() override {
    last_ = player_->answer(Question::Clock, 0);
    waitFor(last_);
    return last_;
  }
  void sleepMs(int ms) override { waitFor(last_ + std::max(0, ms)); }
  void sleepUntilPast(int targetMs) override { waitFor(targetMs + 1); }

 private:
  // Further behind than this, the replay takes the present as its new start.
  static constexpr int kMostBehindMs = 100;
  // Waits until the real clock is as far from the start as `recordedMs` was.
  void waitFor(int recordedMs) {
    if (!pace_) return;
    const int now = pace_->milliseconds();
    if (!started_) {
      started_ = true;
      startRecorded_ = recordedMs;
      startReal_ = now;
      return;
    }
    const int due = startReal_ + (recordedMs - startRecorded_);
    if (due > now) {
      pace_->sleepUntilPast(due - 1);
    } else if (now - due > kMostBehindMs) {
      startRecorded_ = recordedMs;
      startReal_ = now;
    }
  }
  std::shared_ptr<JournalPlayer> player_;
  std::shared_ptr<Clock> pace_;
  int last_ = 0;
  bool started_ = false;
  int startRecorded_ = 0, startReal_ = 0;
};

}  // namespace bf
