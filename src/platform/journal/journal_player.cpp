#include "platform/journal/journal_services.h"

namespace bf {

// frames_ is built from the member, since the parameter has already been moved from.
JournalPlayer::JournalPlayer(Journal journal)
    : journal_(std::move(journal)), frames_(journal_) {
  load();
}

void JournalPlayer::load() {
  if (!frames_.next(current_, currentChecks_) && !frames_.failure().empty() && !diverged())
    divergence_ = "the journal did not read again as it did at first (" + frames_.failure() + ")";
  run_ = used_ = 0;
}

// Only peeks: answer() counts used_ up, so a run with count 3 is left on the call after its third
// use.
const Answer* JournalPlayer::nextAnswer() {
  while (run_ < current_.runs.size() && used_ == current_.runs[run_].count) {
    ++run_;
    used_ = 0;
  }
  return run_ < current_.runs.size() ? &current_.runs[run_].answer : nullptr;
}

int JournalPlayer::answer(Question question, int argument) {
  const Answer asked{question, argument, 0};
  // frame_ counts ended frames, so with 10 recorded frames it is 10 while the end line's answers
  // are current.
  const bool pastTheEnd = size_t(frame_) >= journal_.frameCount;
  const Answer* next = diverged() ? nullptr : nextAnswer();
  if (next != nullptr && next->sameQuestion(asked)) {
    int32_t value = next->value;
    ++used_;
    // The journal holds the clock's steps; the parser checked every reading fits.
    if (question == Question::Clock) value = clock_ = int32_t(int64_t(clock_) + value);
    if (question == Question::Clock) lastClock_ = value;
    if (question == Question::MouseX) lastX_ = value;
    if (question == Question::MouseY) lastY_ = value;
    return value;
  }
  // After the last frame (a state dump reading the stopwatches, say) the game
  // may ask more or other questions than the recording did: that is no divergence.
  if (!diverged() && !pastTheEnd) {
    divergence_ = "frame " + std::to_string(frame_ + 1) + " (line " + std::to_string(current_.line) +
                  "): the game asked " + describeQuestion(asked) + ", the journal has ";
    divergence_ += next != nullptr ? describeQuestion(*next) + " next" : "no more answers in this frame";
  }
  switch (question) {
    case Question::Clock:
      // After a last reading of 500, a diverged replay gets 501, 502 and so on, so waits on the
      // clock can end.
      return diverged() ? ++lastClock_ : lastClock_;
    case Question::MouseX: return lastX_;
    case Question::MouseY: return lastY_;
    default: return 0;
  }
}

bool JournalPlayer::endFrame(int frame) {
  frame_ = frame;
  if (diverged() || size_t(frame - 1) >= journal_.frameCount) return !diverged();
  if (const Answer* next = nextAnswer()) {
    divergence_ = "frame " + std::to_string(frame) + " (line " + std::to_string(current_.line) +
                  "): the game asked fewer questions than were recorded; " +
                  describeQuestion(*next) + " was next";
    return false;
  }
  // Must come before load(), which overwrites current_.
  std::swap(ended_, current_);
  std::swap(endedChecks_, currentChecks_);
  load();
  return !diverged();
}

}  // namespace bf
