#include "platform/journal/journal_services.h"

namespace bf {

size_t JournalPlayer::limit() const {
  if (size_t(frame_) < journal_.frames.size()) {
    const JournalFrame& frame = journal_.frames[size_t(frame_)];
    return frame.firstAnswer + frame.answerCount;
  }
  return journal_.endFirstAnswer + journal_.endAnswerCount;
}

int JournalPlayer::answer(Question question, int argument) {
  const Answer asked{question, argument, 0};
  const bool pastTheEnd = size_t(frame_) >= journal_.frames.size();
  if (!diverged() && next_ < limit() && journal_.answers[next_].sameQuestion(asked)) {
    const int32_t value = journal_.answers[next_++].value;
    if (question == Question::Clock) lastClock_ = value;
    if (question == Question::MouseX) lastX_ = value;
    if (question == Question::MouseY) lastY_ = value;
    return value;
  }
  // After the last frame (a state dump reading the stopwatches, say) the game
  // may ask more or other questions than the recording did: that is no divergence.
  if (!diverged() && !pastTheEnd) {
    const int line = journal_.frames[size_t(frame_)].line;
    divergence_ = "frame " + std::to_string(frame_ + 1) + " (line " + std::to_string(line) +
                  "): the game asked " + describeQuestion(asked) + ", the journal has ";
    divergence_ += next_ < limit() ? describeQuestion(journal_.answers[next_]) + " next"
                                   : "no more answers in this frame";
  }
  switch (question) {
    case Question::Clock:
      return diverged() ? ++lastClock_ : lastClock_;
    case Question::MouseX: return lastX_;
    case Question::MouseY: return lastY_;
    default: return 0;
  }
}

bool JournalPlayer::endFrame(int frame) {
  frame_ = frame;
  if (diverged() || size_t(frame - 1) >= journal_.frames.size()) return !diverged();
  const JournalFrame& recorded = journal_.frames[size_t(frame - 1)];
  const size_t end = recorded.firstAnswer + recorded.answerCount;
  if (next_ < end) {
    divergence_ = "frame " + std::to_string(frame) + " (line " + std::to_string(recorded.line) +
                  "): the game asked fewer questions than were recorded; " +
                  describeQuestion(journal_.answers[next_]) + " was next";
    return false;
  }
  next_ = end;
  return true;
}

}  // namespace bf
