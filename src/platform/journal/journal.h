// The replay journal: everything the Input and Clock services answered one game,
// in call order, frame by frame, with the state hash at each frame's end.
//
// Versioned, line-oriented text (version 6):
//   brickfall-journal 2
//   seed 23                 (or "seed clock": the start-up seeded from the clock reading)
//   player person           who played: "person" or "built-in" (version 4; absent before)
//   assist 80               the game's clock ran at 80 % of the real clock's pace
//                           (version 5; absent for the plain pace, 100)
//   race HEX                the game raced a ghost: the kept game whose journal's
//                           FNV-1a digest is HEX (version 6; absent otherwise)
//   token TEXT              the start token a board gave the game (version 6)
//   variables NAME ...      the names the check lines' digests stand for, in order
//   FRAME LINE              one per frame: answers, then " : " and the state hash (8 hex digits)
//   check HEX               every 64th frame and at the end: two hex digits per variable
//   end N [ANSWERS]         N frames were run; the answers given after the last frame
// Answers: t+N / t-N milliseconds() N after the previous reading (the first after 0),
//   x=V mouseX, y=V mouseY, dB=V mouseDown(B), hB=V mouseHit(B), kK=V keyHit(K),
//   q=V quitRequested, f=V focusLost; "*N" after an answer repeats it N times.
// Version 2 journals the answers to the fresh-seed question (a new game's seed)
// and to Escape's question whether the score goes to the table first; a
// version 1 journal has neither: its games took the clock reading as the seed
// and left on Escape at once. Version 3 journals whether the game-over table
// takes its keys (games kept with the table); before it, it never did.
// Version 4 journals whether F11's switch of the screen worked, says who
// played, and starts each game that follows another as a program that starts
// with it would (its pictures and sounds loaded again under handles numbered
// from 1), so a kept game's journal holds that game alone; before it, a game
// played again kept the handles of the game before.
// Version 4 also journals whether a window closed in play (or a stop signal) asks
// for the name first, as Escape does; before it, the game left at once.
// Version 5 says the assist of an assisted game. The clock readings are the
// slowed ones either way, so a replay needs it only to show it and to keep the
// pace it was played at. Version 5 also journals what was chosen in the
// player's menu (see kFactMenuGame).
// Version 6 journals whether each game is fair (its levels drawn from
// generators of their own, the same for every player of the seed); before it,
// every game drew everything from the one generator.
// A frame line that starts with "=" repeats the previous frame's tokens, except that each
// token after the "=" replaces the next token (answer and count) to the same question.
// One that starts with "=N" takes the previous frame's first N tokens, then its own.
// Lines starting with "#" are comments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assist_clock.h"
#include "platform/deflated_text.h"
#include "platform/safe_file.h"

namespace bf {

class LineReader;

// The questions the game asks the platform, each answered by one number.
enum class Question : uint8_t { Clock, MouseX, MouseY, MouseDown, MouseHit, KeyHit, Quit, FocusLost, Typed, Fact };

struct Answer {
  Question question = Question::Clock;
  int32_t argument = 0;  // the button or key
  int32_t value = 0;     // the answer; milliseconds as the clock read them
  bool sameQuestion(const Answer& other) const {
    return question == other.question && argument == other.argument;
  }
  bool operator==(const Answer&) const = default;
};

// One token of a journal line: an answer given `count` times in a row.
struct JournalRun {
  Answer answer;
  size_t count = 1;
  bool operator==(const JournalRun&) const = default;
};

// "mouseHit(1)", "milliseconds()", ...
std::string describeQuestion(const Answer& answer);

// One frame as the journal holds it.
struct JournalFrame {
  std::vector<JournalRun> runs;  // its answers in order; a clock answer is its step from the reading before
  uint32_t stateHash = 0;
  int line = 0;
};

struct JournalCheck {
  int afterFrames = 0;           // the check follows this many frames
  std::vector<uint8_t> digests;  // one per variable name
  int line = 0;
};

constexpr int kJournalVersion = 6;
// The first version that asks whether a game is fair (kFactFairGame).
constexpr int kJournalVersionFair = 6;
// The first version with an assist line.
constexpr int kJournalVersionAssist = 5;
// The first version whose games each start afresh (see above).
constexpr int kJournalVersionFreshGames = 4;

// Who played a journaled game, as its "player" line says.
enum class JournalPlayerKind : uint8_t { Unknown, Person, BuiltIn };
const char* journalPlayerName(JournalPlayerKind kind);
// The first version that asks kFactCloseToTable.
constexpr int kJournalVersionCloseAsksName = 4;
// The first version whose Escape in play opens the player's menu, and whose
// game-over screen offers the menu's choices (kFactMenuChoice, kFactGameOverChoice).
constexpr int kJournalVersionMenu = 5;
// The most answers one journal may hold; the reader refuses more. A game in a
// window gives about 36 answers a frame at up to a few hundred frames a second.
constexpr uint64_t kJournalMaxAnswers = uint64_t(1) << 31;
// The largest journal file the reader takes: ten hours of a window's game at
// 190 frames a second write about 300 MB.
constexpr size_t kJournalMaxFileBytes = size_t(512) << 20;
// Frames between two check lines.
constexpr int kJournalCheckInterval = 64;

// A journal read whole and checked. Its frames are not held one by one: the
// text is kept deflated and JournalFrames reads them from it in order, so
// memory is a few bytes a frame whatever the answers stand for.
struct Journal {
  int version = kJournalVersion;
  std::optional<int64_t> seed;          // none: the start-up took the clock's reading
  JournalPlayerKind player = JournalPlayerKind::Unknown;
  int assist = kNoAssist;               // the game's pace, percent of the real clock's
  std::string race;                     // the raced ghost's journal digest (16 hex digits), or ""
  std::string token;                    // a board's start token, or ""
  std::vector<std::string> variables;   // names of the check digests
  size_t frameCount = 0;
  uint64_t answerCount = 0;             // every frame's answers and the end's
  std::optional<JournalCheck> lastCheck;  // the last check line: the state at the run's end
  int endLine = 0;
  std::shared_ptr<const DeflatedText> text;  // the lines up to the end line (comments emptied)
};

// The longest start token a journal carries.
constexpr size_t kJournalTokenMax = 200;
// Whether `text` is a valid value of a "race" or "token" line (`kind`).
bool validJournalTag(std::string_view kind, std::string_view text);

// What a journal's header may say of its game besides the seed, player and assist.
struct JournalTags {
  std::string race;   // 16 hex digits, or "" (an invalid value is left out)
  std::string token;  // or ""
};

struct JournalError {
  int line = 0;  // 1-based
  std::string message;
};

// Parses journal text. False with the line and the reason when it is damaged,
// cut short or not a journal. Never throws; the first line must name a journal
// before anything else is looked at, and every line, count and the answers in
// all (a few per byte of text) are bounded as they are read. Outside text in
// a reason is quoted and shortened. Memory: the text deflated, plus a line.
bool parseJournal(std::string_view text, Journal& out, JournalError& error);

// The same over the lines of a reader, so a file is parsed as it is read.
bool parseJournal(LineReader& reader, Journal& out, JournalError& error);

// Reads and parses a journal file; on failure `error` is one line "FILE:LINE: reason".
bool readJournalFile(const std::string& path, Journal& out, std::string& error);

// The entry point for a fuzzer: true when the bytes are a valid journal.
bool journalBytesParse(const uint8_t* data, size_t size);

// Reads a parsed journal's frames in order, each with its answers, state hash
// and line, and the check lines that follow it; then the end line's answers.
class JournalFrames {
 public:
  explicit JournalFrames(const Journal& journal);
  ~JournalFrames();
  JournalFrames(JournalFrames&&) noexcept;
  JournalFrames& operator=(JournalFrames&&) = delete;
  // The next frame and the check lines after it. After the last frame: false,
  // with `frame` holding the end line's answers (and its line, no hash).
  bool next(JournalFrame& frame, std::vector<JournalCheck>& checks);
  // Why the text did not read again as it did the first time ("" when it
  // did; never for a journal parseJournal read).
  const std::string& failure() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Writes the whole journal text to `path`; false with a one-line reason.
bool writeJournalText(const std::string& path, const std::string& text, std::string& error);
bool writeJournalText(const std::string& path, const FileContent& text, std::string& error);

// Builds a journal as the game runs (answers as they come, a line per frame,
// the text deflated as it grows) and writes the file when the game ends.
class JournalWriter {
 public:
  // Opens `path` and writes the header (an assist line only for an assist
  // below 100). False with a one-line reason.
  bool open(const std::string& path, std::optional<int64_t> seed, JournalPlayerKind player,
            const std::vector<std::string>& variables, std::string& error, int assist = kNoAssist,
            const JournalTags& tags = {});
  // Starts a journal kept in memory only (finish() writes nothing); answers
  // given before it is opened are not kept.
  void openInMemory(std::optional<int64_t> seed, JournalPlayerKind player,
                    const std::vector<std::string>& variables, int assist = kNoAssist,
                    const JournalTags& tags = {});
  bool isOpen() const { return open_; }
  // The most text a journal may hold (the reader's bound; tests set less).
  // Kept across openInMemory.
  void setTextCap(uint64_t bytes) { textCap_ = bytes; }
  // The journal passed what the reader takes: from then on nothing more is
  // kept (memory stays as it is), and no journal can be written or snapshot.
  bool tooLong() const { return tooLong_; }
  // Answers kept so far.
  uint64_t answerCount() const { return answerCount_; }
  // Bytes of journal text so far.
  uint64_t textBytes() const { return text_.size(); }
  // The whole journal as if it ended after the last frame (a check line with
  // `digests`, the end line), as what writes it into a file; empty when the
  // reader would refuse that journal (too long). The journal goes on.
  FileContent snapshot(int frames, const std::vector<uint64_t>& digests);
  // What the journal costs in memory (its text deflated).
  size_t bytesHeld() const { return text_.bytesHeld(); }
  void answer(const Answer& answer);
  // Ends a frame with the state hash of its end.
  void endFrame(uint32_t stateHash);
  // A check line with one digest per variable (the low 8 bits are kept).
  void check(const std::vector<uint64_t>& digests);
  // Adds the end line (with the answers since the last frame) and writes the
  // file. False with a one-line reason when it cannot be written, or the
  // reader would refuse it (then nothing is written).
  bool finish(int frames, std::string& error);

 private:
  // Adds a line (given without its end) to the text.
  void addLine(std::string_view line);
  // Whether a journal of the text so far and `tail` is one the reader takes.
  bool readableWith(std::string_view tail) const;
  std::string path_;
  DeflatedText text_;
  bool open_ = false;
  std::vector<Answer> current_;  // clock answers as deltas
  std::vector<JournalRun> previous_;
  int32_t lastClock_ = 0;
  uint64_t answerCount_ = 0;
  size_t longestLine_ = 0;
  // The answers stayed within what the reader allows for the text read so far.
  bool withinBudget_ = true;
  uint64_t textCap_ = kJournalMaxFileBytes;
  bool tooLong_ = false;
};

}  // namespace bf
