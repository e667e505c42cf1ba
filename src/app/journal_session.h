// Recording a game into a journal and replaying one: the glue between runGame's
// frame hook, the state hash and the journal services.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/journal/journal_services.h"

namespace bf {

// Numbers the picture and sound handles from 1 again, as a program that
// starts now numbers them, the sounds through `programAudio` (the program's
// own audio service): what a game started again as a game of its own needs
// before it asks anything, since a game's state holds its handles. `closes`:
// closing the game's audio closes the program's.
void numberHandlesAfresh(const std::shared_ptr<Audio>& programAudio, bool closes = true);

class GameRecording {
 public:
  // Wraps the installed Input and Clock (the last installed, an autoplayer
  // included) in recorders. False with a one-line reason when `path` cannot be written.
  // This and begin() write gameAssist() into the journal's header.
  bool start(const std::string& path, std::optional<int64_t> seed, JournalPlayerKind player,
             std::string& error);
  // Wraps them the same way for a journal kept in memory only (a person's
  // games, kept with the table when they make it). With `begin` false
  // nothing is kept until begin() (a demo's games are not the person's).
  void startInMemory(std::optional<int64_t> seed, JournalPlayerKind player, bool begin = true);
  // Starts the journal afresh from here: a game that begins now (played
  // again, or taken over from the demo) has a journal of its own.
  void begin(std::optional<int64_t> seed);
  bool keeping() const { return writer_ && writer_->isOpen(); }
  // What the header of the journals started from now on says of their game
  // (the ghost it races, a board's token).
  void setTags(const JournalTags& tags) { tags_ = tags; }
  // The most text the journal may hold (a journal's bound unless a test sets
  // less); call before start() or startInMemory().
  void setJournalCap(uint64_t bytes) { journalCap_ = bytes; }
  // The frames journaled so far.
  int frames() const { return frames_; }
  // What writes the journal as if the run had ended after the last whole
  // frame, into a file; empty when there is none, or it would be longer than
  // a journal may be.
  FileContent snapshot() const;
  // What the journal costs in memory (its text deflated).
  size_t bytesHeld() const { return writer_ ? writer_->bytesHeld() : 0; }
  uint64_t answers() const { return writer_ ? writer_->answerCount() : 0; }
  // After each frame: the frame's line, and a check line every 64 frames.
  void frameEnd();
  // After the run: the last check line, the end line, and the file.
  bool finish(std::string& error);

 private:
  void install();
  std::shared_ptr<JournalWriter> writer_;
  JournalPlayerKind player_ = JournalPlayerKind::Unknown;
  uint64_t journalCap_ = kJournalMaxFileBytes;
  JournalTags tags_;
  bool inMemory_ = false;
  bool toldTooLong_ = false;
  int frames_ = 0;
  // The variables' digests at the end of the last game-over frame: a
  // snapshot is taken while the game-over screen is up.
  std::vector<uint64_t> endDigests_;
};

class GameReplay {
 public:
  // Reads the journal; false with "FILE:LINE: reason".
  bool load(const std::string& path, std::string& error);
  std::optional<int64_t> seed() const { return player_->journal().seed; }
  const Journal& journal() const { return player_->journal(); }
  // Each game played again in it starts afresh (see journal.h).
  bool freshGames() const { return journal().version >= kJournalVersionFreshGames; }
  int recordedFrames() const { return int(player_->journal().frameCount); }
  // The recorded game's pace, percent of the real clock's.
  int assist() const { return journal().assist; }
  // Puts the replaying Input and Clock in place of the installed ones. With
  // `live`, the installed ones stay behind them to keep a window responsive and
  // paced (an assisted game at its own slower pace).
  void install(bool live);
  // After each frame: checks the questions and the state hash. False ends the
  // run: the replay diverged, or the viewer stopped it (closed the window,
  // pressed Escape, or sent a stop signal), which ends it cleanly.
  bool frameEnd();
  // After the run: compares the state with the journal's last check. True when
  // the replay matched the recording everywhere it was compared, or was
  // stopped by its viewer before anything differed.
  bool finish();
  bool stoppedByViewer() const { return stoppedByViewer_; }
  // The frames run so far.
  int frames() const { return frames_; }
  // What differed, in one line ("" while nothing did).
  const std::string& report() const { return report_; }

 private:
  // The names of the variables whose digests differ from the check's ("" when none).
  std::string differingVariables(const JournalCheck& check) const;
  std::string path_;
  std::shared_ptr<JournalPlayer> player_;
  std::shared_ptr<ReplayInput> input_;
  int frames_ = 0;
  int firstDifference_ = 0;
  int firstDifferenceLine_ = 0;
  bool stoppedByViewer_ = false;
  std::string report_;
};

}  // namespace bf
