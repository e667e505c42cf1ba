#include "app/journal_session.h"

#include <cstdio>

#include "platform/stop_signals.h"

#include "app/state_hash.h"
#include "platform/assist_clock.h"
#include "platform/image.h"
#include "platform/watch.h"
#include "platform/outside_text.h"
#include "platform/services.h"
#include "state/game_state.h"

namespace bf {

void numberHandlesAfresh(const std::shared_ptr<Audio>& programAudio, bool closes) {
  // The handles of the game before go; their pictures stay loaded, and a
  // picture or sound loaded again is the one already held.
  setAsideImageHandles();
  services().audio = std::make_shared<FreshNumberingAudio>(programAudio, closes);
}

// Recording ----------------------------------------------------------------------

namespace {
std::vector<uint64_t> digestValues() {
  std::vector<uint64_t> values;
  for (const VariableDigest& d : stateDigests()) values.push_back(d.digest);
  return values;
}

std::vector<std::string> variableNames() {
  std::vector<std::string> names;
  for (const VariableDigest& d : stateDigests()) names.emplace_back(d.name);
  return names;
}
}  // namespace

void GameRecording::install() {
  Services& s = services();
  s.input = std::make_shared<RecordingInput>(s.input, writer_);
  s.clock = std::make_shared<RecordingClock>(s.clock, writer_);
}

bool GameRecording::start(const std::string& path, std::optional<int64_t> seed,
                          JournalPlayerKind player, std::string& error) {
  player_ = player;
  writer_ = std::make_shared<JournalWriter>();
  writer_->setTextCap(journalCap_);
  if (!writer_->open(path, seed, player, variableNames(), error, gameAssist(), tags_)) return false;
  install();
  return true;
}

void GameRecording::startInMemory(std::optional<int64_t> seed, JournalPlayerKind player,
                                  bool beginNow) {
  player_ = player;
  writer_ = std::make_shared<JournalWriter>();
  writer_->setTextCap(journalCap_);
  inMemory_ = true;
  install();
  if (beginNow) begin(seed);
}

void GameRecording::begin(std::optional<int64_t> seed) {
  writer_->openInMemory(seed, player_, variableNames(), gameAssist(), tags_);
  frames_ = 0;
  toldTooLong_ = false;
  endDigests_.clear();
}

FileContent GameRecording::snapshot() const {
  if (!keeping() || endDigests_.empty()) return {};
  return writer_->snapshot(frames_, endDigests_);
}

void GameRecording::frameEnd() {
  if (!keeping()) return;
  frames_ += 1;
  writer_->endFrame(stateHash());
  if (frames_ % kJournalCheckInterval == 0) writer_->check(digestValues());
  // A person's game past what one journal holds goes on unjournaled, once said
  // (a --record file's finish says it at the end).
  if (writer_->tooLong() && inMemory_ && !toldTooLong_) {
    toldTooLong_ = true;
    const std::string cap = journalCap_ >= (uint64_t(1) << 20) ? std::to_string(journalCap_ >> 20) + " MB"
                                                               : std::to_string(journalCap_) + " bytes";
    std::fprintf(stderr,
                 "brickfall: the game is too long for one journal (more than %s); it goes on, and its "
                 "score enters the table without a game to watch\n",
                 cap.c_str());
  }
  // On the game-over screen a snapshot may be taken in the next frame.
  if (game().lives == 0) endDigests_ = digestValues();
}

bool GameRecording::finish(std::string& error) {
  if (!keeping()) return true;
  // The writer refuses a journal its reader would refuse (a game too long).
  writer_->check(digestValues());
  return writer_->finish(frames_, error);
}

// Replaying -----------------------------------------------------------------------

bool GameReplay::load(const std::string& path, std::string& error) {
  path_ = path;
  Journal journal;
  if (!readJournalFile(path, journal, error)) return false;
  player_ = std::make_shared<JournalPlayer>(std::move(journal));
  return true;
}

void GameReplay::install(bool live) {
  Services& s = services();
  input_ = std::make_shared<ReplayInput>(player_, live ? s.input : nullptr);
  s.input = input_;
  // An assisted game's pace is its slowed clock's: it is watched at the pace it was played.
  std::shared_ptr<Clock> pace = live ? s.clock : nullptr;
  if (pace && journal().assist != kNoAssist) pace = std::make_shared<AssistClock>(pace, journal().assist);
  s.clock = std::make_shared<ReplayClock>(player_, pace);
}

std::string GameReplay::differingVariables(const JournalCheck& check) const {
  const Journal& journal = player_->journal();
  std::string names;
  auto add = [&names](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
  const std::vector<VariableDigest> now = stateDigests();
  for (size_t i = 0; i < journal.variables.size(); ++i) {
    const std::string& name = journal.variables[i];
    bool found = false;
    for (const VariableDigest& d : now) {
      if (name != d.name) continue;
      found = true;
      if (uint8_t(d.digest) != check.digests[i]) add(shownText(name, 40));
    }
    if (!found) add(shownText(name, 40) + " (not in this build)");
  }
  for (const VariableDigest& d : now) {
    bool recorded = false;
    for (const std::string& name : journal.variables) recorded = recorded || name == d.name;
    if (!recorded) add(std::string(d.name) + " (not in the recording)");
  }
  return names;
}

bool GameReplay::frameEnd() {
  frames_ += 1;
  const Journal& journal = player_->journal();
  // The viewer of a replay in a window may leave at any frame: the frame
  // that saw a stop signal acted on it (it counts as a closed window), so it
  // is no longer the recorded one and is not compared.
  if (input_ && (input_->viewerQuit() || (input_->live() && stopSignalled()))) {
    stoppedByViewer_ = true;
    return false;
  }
  if (!player_->endFrame(frames_) || player_->diverged()) {
    report_ = path_ + ": the replay went another way at " + player_->divergence();
    return false;
  }
  if (size_t(frames_) > journal.frameCount) return false;
  const JournalFrame& recorded = player_->endedFrame();
  if (firstDifference_ == 0 && stateHash() != recorded.stateHash) {
    firstDifference_ = frames_;
    firstDifferenceLine_ = recorded.line;
  }

  // A check line that follows this frame (the journal's last one belongs to the run's end).
  const JournalCheck* checkHere = nullptr;
  for (const JournalCheck& check : player_->checksAfterEndedFrame())
    if (checkHere == nullptr && !(journal.lastCheck && check.line == journal.lastCheck->line))
      checkHere = &check;
  if (firstDifference_ == 0) return true;
  // From the first differing frame the replay runs on to the next check line,
  // where the journal can say which variables differ.
  const std::string first = path_ + ": the state differs from the recording at frame " +
                            std::to_string(firstDifference_) + " (line " +
                            std::to_string(firstDifferenceLine_) + ")";
  if (checkHere != nullptr) {
    const std::string names = differingVariables(*checkHere);
    report_ = first + "; at frame " + std::to_string(frames_) +
              (names.empty() ? " the variables' digests still agree"
                             : " these differ: " + names);
    return false;
  }
  if (frames_ - firstDifference_ >= kJournalCheckInterval || size_t(frames_) == journal.frameCount) {
    report_ = first;
    return false;
  }
  return true;
}

bool GameReplay::finish() {
  if (stoppedByViewer_ && firstDifference_ == 0) return true;
  if (!report_.empty()) return false;
  const Journal& journal = player_->journal();
  if (firstDifference_ != 0) {
    report_ = path_ + ": the state differs from the recording at frame " +
              std::to_string(firstDifference_);
    return false;
  }
  // A run cut short by --frames or by the viewer ends before the last check's moment.
  if (size_t(frames_) != journal.frameCount || !journal.lastCheck) return true;
  const std::string names = differingVariables(*journal.lastCheck);
  if (names.empty()) return true;
  report_ = path_ + ": at the end of the run (line " + std::to_string(journal.lastCheck->line) +
            ") these differ from the recording: " + names;
  return false;
}

}  // namespace bf
