#include "platform/journal/journal.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

#include "platform/bounded_read.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"

namespace bf {
namespace {

constexpr int64_t kMaxRepeat = 1 << 16;
constexpr size_t kMaxVariables = 4096;
// The first line is read on its own, and only a journal's first line goes on.
constexpr size_t kMaxFirstLine = 64;
// The longest line after it: the variables line of kMaxVariables names fits.
constexpr size_t kMaxLine = size_t(128) << 10;
// A short line that repeats (with "*N" or "=") can stand for many answers, and
// each costs the reader time: the answers so far may number at most this many
// per byte read, plus a start. Recorded games hold 0.8 to 1.6 answers a byte,
// a paused game in a window (every frame "= : hash") at most about 6.
constexpr uint64_t kAnswersPerByte = 8;
constexpr uint64_t kAnswersAtStart = 4096;
constexpr const char* kMagic = "brickfall-journal";

char questionLetter(Question q) {
  switch (q) {
    case Question::Clock: return 't';
    case Question::MouseX: return 'x';
    case Question::MouseY: return 'y';
    case Question::MouseDown: return 'd';
    case Question::MouseHit: return 'h';
    case Question::KeyHit: return 'k';
    case Question::Quit: return 'q';
    case Question::FocusLost: return 'f';
    case Question::Typed: return 'c';
    case Question::Fact: return 'o';
  }
  return '?';
}

bool takesArgument(Question q) {
  return q == Question::MouseDown || q == Question::MouseHit || q == Question::KeyHit ||
         q == Question::Fact;
}

// One answer as a token; a clock answer holds its delta here.
std::string token(const Answer& a) {
  std::string text(1, questionLetter(a.question));
  if (a.question == Question::Clock) {
    if (a.value >= 0) text += '+';
    return text + std::to_string(a.value);
  }
  if (takesArgument(a.question)) text += std::to_string(a.argument);
  return text + '=' + std::to_string(a.value);
}

using Run = JournalRun;

std::vector<Run> runsOf(const std::vector<Answer>& answers) {
  std::vector<Run> runs;
  for (const Answer& a : answers) {
    // A run longer than the reader's repeat bound goes on in a second token.
    if (!runs.empty() && runs.back().answer == a && runs.back().count < size_t(kMaxRepeat))
      ++runs.back().count;
    else
      runs.push_back(Run{a, 1});
  }
  return runs;
}

std::string joinRuns(const std::vector<Run>& runs) {
  std::string text;
  for (const Run& run : runs) {
    if (!text.empty()) text += ' ';
    text += token(run.answer);
    if (run.count > 1) text += '*' + std::to_string(run.count);
  }
  return text;
}

std::string hex32(uint32_t value) {
  char buffer[9];
  std::snprintf(buffer, sizeof buffer, "%08x", value);
  return buffer;
}

template <class Int>
bool parseNumber(std::string_view text, Int& out) {
  if (text.empty()) return false;
  const char* begin = text.data();
  if (*begin == '+') {
    ++begin;
    if (begin == text.data() + text.size() || *begin == '-') return false;
  }
  const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size();
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool parseHex(std::string_view text, std::vector<uint8_t>& out) {
  if (text.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = hexDigit(text[i]), low = hexDigit(text[i + 1]);
    if (high < 0 || low < 0) return false;
    out.push_back(uint8_t(high * 16 + low));
  }
  return true;
}

void splitWords(std::string_view line, std::vector<std::string_view>& words) {
  words.clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    if (i > start) words.push_back(line.substr(start, i - start));
  }
}

// Parses one answer token (without its repeat count); a clock answer holds its delta.
bool parseAnswer(std::string_view word, Answer& answer) {
  if (word.size() < 2) return false;
  answer = Answer{};
  switch (word[0]) {
    case 't': answer.question = Question::Clock; break;
    case 'x': answer.question = Question::MouseX; break;
    case 'y': answer.question = Question::MouseY; break;
    case 'd': answer.question = Question::MouseDown; break;
    case 'h': answer.question = Question::MouseHit; break;
    case 'k': answer.question = Question::KeyHit; break;
    case 'q': answer.question = Question::Quit; break;
    case 'f': answer.question = Question::FocusLost; break;
    case 'c': answer.question = Question::Typed; break;
    case 'o': answer.question = Question::Fact; break;
    default: return false;
  }
  std::string_view rest = word.substr(1);
  if (answer.question == Question::Clock) {
    if (rest[0] != '+' && rest[0] != '-') return false;
    return parseNumber(rest, answer.value);
  }
  const size_t equals = rest.find('=');
  if (equals == std::string_view::npos) return false;
  if (takesArgument(answer.question)) {
    if (!parseNumber(rest.substr(0, equals), answer.argument)) return false;
  } else if (equals != 0) {
    return false;
  }
  return parseNumber(rest.substr(equals + 1), answer.value);
}

// Parses one token into `answer` and its repeat count; the reason (quoting
// the token) is made only when it fails.
bool parseToken(std::string_view word, Answer& answer, int64_t& repeat, std::string& why) {
  repeat = 1;
  if (const size_t star = word.find('*'); star != std::string_view::npos) {
    if (!parseNumber(word.substr(star + 1), repeat) || repeat < 1 || repeat > kMaxRepeat) {
      why = "bad repeat count in " + quotedText(word);
      return false;
    }
    word = word.substr(0, star);
  }
  if (parseAnswer(word, answer)) return true;
  why = "unknown answer " + quotedText(word);
  return false;
}

enum class LineKind { Other, Frame, Check, End };

// Reads a journal one line at a time. The reading pass checks every bound; the
// replay's pass (JournalFrames) reads the same lines again, already checked.
class Parser {
 public:
  Parser(Journal& out, JournalError& error, bool checked)
      : out_(out), error_(error), checked_(checked) {}

  // The last frame line read (its runs, hash and line), check line, end line.
  JournalFrame frame;
  JournalCheck check;
  JournalFrame end;

  size_t frames() const { return frames_; }
  uint64_t answers() const { return answers_; }

  // One line (lineNumber from 1; bytesRead: the text read through its end).
  // False with the reason in the error (its line is the caller's to set).
  bool parseLine(std::string_view line, int lineNumber, size_t bytesRead, LineKind& kind) {
    kind = LineKind::Other;
    bytesRead_ = bytesRead;
    std::vector<std::string_view>& words = words_;
    splitWords(line, words);
    if (lineNumber == 1) {
      if (words.size() != 2 || words[0] != kMagic) return reason("not a brickfall journal");
      int version = 0;
      if (!parseNumber(words[1], version) || version < 1) return reason("not a brickfall journal");
      if (version > kJournalVersion)
        return reason("journal version " + std::to_string(version) +
                      " is newer than this brickfall reads (" + std::to_string(kJournalVersion) +
                      ")");
      out_.version = version;
      return true;
    }
    if (words.empty() || words[0][0] == '#') return true;
    if (ended_) return reason("text after the end line");
    const std::string_view head = words[0];
    if (head == "seed") return parseSeed(words);
    if (head == "player") return parsePlayer(words);
    if (head == "assist") return parseAssist(words);
    if (head == "race" || head == "token") return parseTag(words);
    if (head == "variables") return parseVariables(words);
    if (head == "check") {
      kind = LineKind::Check;
      return parseCheck(words, lineNumber);
    }
    if (head == "end") {
      kind = LineKind::End;
      return parseEnd(words, lineNumber);
    }
    kind = LineKind::Frame;
    return parseFrame(words, lineNumber);
  }

  bool ended() const { return ended_; }

 private:
  bool reason(std::string message) {
    error_.message = std::move(message);
    return false;
  }

  bool parseSeed(const std::vector<std::string_view>& words) {
    if (seenSeed_) return reason("a second seed line");
    if (frames_ > 0) return reason("the seed line comes after the first frame");
    if (words.size() != 2) return reason("the seed line needs one value");
    seenSeed_ = true;
    if (words[1] == "clock") return true;
    int64_t seed = 0;
    if (!parseNumber(words[1], seed)) return reason("bad seed " + quotedText(words[1]));
    out_.seed = seed;
    return true;
  }

  bool parsePlayer(const std::vector<std::string_view>& words) {
    if (seenPlayer_) return reason("a second player line");
    if (frames_ > 0) return reason("the player line comes after the first frame");
    if (words.size() != 2) return reason("the player line needs one value");
    seenPlayer_ = true;
    if (words[1] == journalPlayerName(JournalPlayerKind::Person))
      out_.player = JournalPlayerKind::Person;
    else if (words[1] == journalPlayerName(JournalPlayerKind::BuiltIn))
      out_.player = JournalPlayerKind::BuiltIn;
    else
      return reason("unknown player " + quotedText(words[1]));
    return true;
  }

  bool parseAssist(const std::vector<std::string_view>& words) {
    if (out_.version < kJournalVersionAssist)
      return reason("an assist line in a version " + std::to_string(out_.version) + " journal");
    if (seenAssist_) return reason("a second assist line");
    if (frames_ > 0) return reason("the assist line comes after the first frame");
    int percent = 0;
    if (words.size() != 2 || !parseNumber(words[1], percent) || !validAssist(percent))
      return reason("the assist line needs one of 100, 90, 80, 70 or 60");
    seenAssist_ = true;
    out_.assist = percent;
    return true;
  }

  // "race HEX": the game raced a ghost, the kept game whose journal has that
  // digest; "token TEXT": the start token a board handed out for the game.
  bool parseTag(const std::vector<std::string_view>& words) {
    const std::string_view head = words[0];
    if (out_.version < kJournalVersionFair)
      return reason("a " + std::string(head) + " line in a version " + std::to_string(out_.version) + " journal");
    if (frames_ > 0 || !out_.variables.empty())
      return reason("the " + std::string(head) + " line comes before the variables line");
    std::string& into = head == "race" ? out_.race : out_.token;
    if (!into.empty()) return reason("a second " + std::string(head) + " line");
    if (words.size() != 2 || !validJournalTag(head, words[1]))
      return reason(head == "race" ? std::string("the race line needs a digest of 16 hex digits")
                                   : std::string("the token line needs 1 to 200 of A-Z a-z 0-9 . _ ~ -"));
    into = std::string(words[1]);
    return true;
  }

  bool parseVariables(const std::vector<std::string_view>& words) {
    if (!out_.variables.empty() || frames_ > 0 || checks_ > 0)
      return reason("the variables line comes once, before the frames");
    if (words.size() - 1 > kMaxVariables) return reason("too many variables");
    for (size_t i = 1; i < words.size(); ++i) out_.variables.emplace_back(words[i]);
    return true;
  }

  bool parseCheck(const std::vector<std::string_view>& words, int lineNumber) {
    // The writer adds one every kJournalCheckInterval frames and one at the end.
    if (checks_ >= frames_ / kJournalCheckInterval + 2)
      return reason("more check lines than frames call for");
    if (words.size() != 2 || !parseHex(words[1], check.digests) ||
        check.digests.size() != out_.variables.size())
      return reason("a check line needs two hex digits for each of the " +
                    std::to_string(out_.variables.size()) + " variables");
    check.afterFrames = int(frames_);
    check.line = lineNumber;
    ++checks_;
    return true;
  }

  // Appends the tokens' runs (clock answers as steps) to `into`.
  bool parseTokens(const std::vector<std::string_view>& words, size_t first, size_t last,
                   std::vector<Run>& into) {
    for (size_t i = first; i < last; ++i) {
      Run run;
      int64_t repeat = 1;
      std::string why;
      if (!parseToken(words[i], run.answer, repeat, why)) return reason(why);
      run.count = size_t(repeat);
      into.push_back(run);
    }
    return true;
  }

  // Counts the runs' answers against the bounds and moves the clock by their steps.
  bool take(const std::vector<Run>& runs) {
    uint64_t total = 0;
    for (const Run& run : runs) total += run.count;
    // The answers are counted, not held; the bound per byte read still keeps
    // the work of lines that repeat long frames in step with the text's length.
    if (checked_ && (answers_ + total > kJournalMaxAnswers ||
                     answers_ + total > kAnswersAtStart + kAnswersPerByte * uint64_t(bytesRead_)))
      return reason("too many answers for one journal");
    for (const Run& run : runs) {
      if (run.answer.question != Question::Clock) continue;
      // A run's readings move one way, so its last one tells whether all are in range.
      const int64_t reading = int64_t(clock_) + int64_t(run.answer.value) * int64_t(run.count);
      if (reading < std::numeric_limits<int32_t>::min() ||
          reading > std::numeric_limits<int32_t>::max())
        return reason("clock reading out of range");
      clock_ = int32_t(reading);
    }
    answers_ += total;
    return true;
  }

  bool parseFrame(const std::vector<std::string_view>& words, int lineNumber) {
    if (!seenSeed_) return reason("a frame before the seed line");
    const size_t n = words.size();
    if (n < 2 || words[n - 2] != ":")
      return reason("a frame line ends with ' : ' and the state hash");
    if (words[n - 1].size() != 8 || !parseHex(words[n - 1], hashBytes_))
      return reason("bad state hash " + quotedText(words[n - 1]));
    uint32_t hash = 0;
    for (uint8_t byte : hashBytes_) hash = hash << 8 | byte;

    // The previous frame's runs are still in `frame` and `runs` becomes the new one's.
    std::vector<Run>& previous = frame.runs;
    std::vector<Run>& runs = runs_;
    runs.clear();
    if (words[0].size() > 1 && words[0][0] == '=') {
      size_t kept = 0;
      if (!parseNumber(words[0].substr(1), kept) || kept > previous.size())
        return reason(quotedText(words[0]) + ": the previous frame has " +
                      std::to_string(previous.size()) + " tokens");
      runs.assign(previous.begin(), previous.begin() + long(kept));
      if (!parseTokens(words, 1, n - 2, runs)) return false;
    } else if (words[0] == "=") {
      std::vector<Run>& overrides = overrides_;
      overrides.clear();
      if (!parseTokens(words, 1, n - 2, overrides)) return false;
      runs = previous;
      size_t cursor = 0;
      for (const Run& change : overrides) {
        while (cursor < runs.size() && !runs[cursor].answer.sameQuestion(change.answer)) ++cursor;
        if (cursor == runs.size())
          return reason(quotedText(token(change.answer)) + " has no matching answer in the previous frame");
        runs[cursor++] = change;
      }
    } else if (!parseTokens(words, 0, n - 2, runs)) {
      return false;
    }
    if (!take(runs)) return false;
    std::swap(frame.runs, runs);
    frame.stateHash = hash;
    frame.line = lineNumber;
    ++frames_;
    return true;
  }

  bool parseEnd(const std::vector<std::string_view>& words, int lineNumber) {
    int64_t count = -1;
    if (words.size() < 2 || !parseNumber(words[1], count) || count < 0)
      return reason("the end line starts with the number of frames");
    if (uint64_t(count) != frames_)
      return reason("the end line counts " + std::to_string(count) + " frames, the journal has " +
                    std::to_string(frames_));
    end.runs.clear();
    if (!parseTokens(words, 2, words.size(), end.runs)) return false;
    if (!take(end.runs)) return false;
    end.line = lineNumber;
    ended_ = true;
    return true;
  }

  Journal& out_;
  JournalError& error_;
  const bool checked_;
  bool seenSeed_ = false;
  bool seenPlayer_ = false;
  bool seenAssist_ = false;
  bool ended_ = false;
  int32_t clock_ = 0;
  size_t frames_ = 0, checks_ = 0;
  uint64_t answers_ = 0;
  std::vector<Run> runs_, overrides_;
  std::vector<uint8_t> hashBytes_;
  std::vector<std::string_view> words_;
  size_t bytesRead_ = 0;
};

// The reading pass: every line read, checked and kept deflated for the replay.
bool parseAll(LineReader& reader, Journal& out, JournalError& error) {
  out = Journal{};
  Parser parser(out, error, true);
  auto text = std::make_shared<DeflatedText>();
  auto fail = [&error](int line, std::string message) {
    error.line = line;
    error.message = std::move(message);
    return false;
  };
  int lineNumber = 0;
  for (;;) {
    std::string_view line;
    const size_t maxLine = lineNumber == 0 ? kMaxFirstLine : kMaxLine;
    const LineReader::Result got = reader.next(line, maxLine);
    ++lineNumber;
    switch (got) {
      case LineReader::Result::Line: break;
      case LineReader::Result::End:
        if (lineNumber == 1) return fail(1, "empty file, not a brickfall journal");
        if (!parser.ended())
          return fail(lineNumber - 1, "the journal stops before its end line (cut short?)");
        out.frameCount = parser.frames();
        out.answerCount = parser.answers();
        text->close();
        if (text->failed()) return fail(lineNumber - 1, "not enough memory to hold the journal");
        out.text = std::move(text);
        return true;
      // The writer ends every line: a last line without its end was cut off.
      case LineReader::Result::CutShort:
        if (lineNumber == 1) return fail(1, "not a brickfall journal");
        return fail(lineNumber, "the line is cut short (no line end)");
      case LineReader::Result::LineTooLong:
        if (lineNumber == 1) return fail(1, "not a brickfall journal");
        return fail(lineNumber, "a line longer than " + std::to_string(kMaxLine) + " bytes");
      case LineReader::Result::FileTooLarge:
        return fail(lineNumber, "too large for a journal (more than " +
                                    std::to_string(kJournalMaxFileBytes >> 20) + " MB)");
      case LineReader::Result::ReadError: return fail(lineNumber, "cannot be read");
    }
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool ended = parser.ended();
    LineKind kind;
    if (!parser.parseLine(line, lineNumber, reader.consumed(), kind)) {
      error.line = lineNumber;
      return false;
    }
    // Up to the end line, every line is kept for the replay; a comment or a
    // blank line as an empty one, so the lines keep their numbers.
    if (!ended) {
      const size_t first = line.find_first_not_of(" \t");
      if (first != std::string_view::npos && line[first] != '#') text->append(line);
      text->append("\n");
    }
    if (kind == LineKind::Check) out.lastCheck = parser.check;
    if (kind == LineKind::End) out.endLine = lineNumber;
  }
}

}  // namespace

std::string describeQuestion(const Answer& a) {
  switch (a.question) {
    case Question::Clock: return "milliseconds()";
    case Question::MouseX: return "mouseX()";
    case Question::MouseY: return "mouseY()";
    case Question::MouseDown: return "mouseDown(" + std::to_string(a.argument) + ")";
    case Question::MouseHit: return "mouseHit(" + std::to_string(a.argument) + ")";
    case Question::KeyHit: return "keyHit(" + std::to_string(a.argument) + ")";
    case Question::Quit: return "quitRequested()";
    case Question::FocusLost: return "focusLost()";
    case Question::Typed: return "typedCharacter()";
    case Question::Fact: return "outsideFact(" + std::to_string(a.argument) + ")";
  }
  return "?";
}

bool parseJournal(std::string_view text, Journal& out, JournalError& error) {
  LineReader reader;
  reader.openText(text, kJournalMaxFileBytes);
  return parseJournal(reader, out, error);
}

bool readJournalFile(const std::string& path, Journal& out, std::string& error) {
  LineReader reader;
  std::string why;
  if (!reader.open(path, kJournalMaxFileBytes, why)) {
    error = shownText(path, kPathShownMax) + ": cannot read the journal: " + why;
    return false;
  }
  JournalError parsed;
  if (!parseJournal(reader, out, parsed)) {
    error = shownText(path, kPathShownMax) + ":" + std::to_string(parsed.line) + ": " + parsed.message;
    return false;
  }
  return true;
}

bool parseJournal(LineReader& reader, Journal& out, JournalError& error) {
  const bool ok = parseAll(reader, out, error);
  if (!ok) out = Journal{};
  return ok;
}

bool journalBytesParse(const uint8_t* data, size_t size) {
  Journal journal;
  JournalError error;
  if (!parseJournal(std::string_view(reinterpret_cast<const char*>(data), size), journal, error))
    return false;
  // What was read reads again, frame by frame, as the replay reads it.
  JournalFrames frames(journal);
  JournalFrame frame;
  std::vector<JournalCheck> checks;
  size_t count = 0;
  while (frames.next(frame, checks)) ++count;
  if (count != journal.frameCount || !frames.failure().empty()) __builtin_trap();
  return true;
}

// Reading the frames again -------------------------------------------------------

namespace {
std::shared_ptr<const DeflatedText> textOrNone(const std::shared_ptr<const DeflatedText>& text) {
  if (text) return text;
  auto none = std::make_shared<DeflatedText>();
  none->close();
  return none;
}
}  // namespace

struct JournalFrames::State {
  explicit State(const Journal& journal) : text(textOrNone(journal.text)), lines(*text) {}
  std::shared_ptr<const DeflatedText> text;  // held here: the frames outlive no journal copy
  Journal scratch;
  JournalError error;
  Parser parser{scratch, error, false};
  DeflatedText::Reader lines;
  int lineNumber = 0;
  LineKind ahead = LineKind::Other;  // the line read last: a frame not handed out yet, or the end
  bool started = false, done = false;
  std::string failure;

  // Reads up to the next frame or end line, the check lines on the way into `checks`.
  void advance(std::vector<JournalCheck>* checks) {
    std::string_view line;
    while (lines.nextLine(line)) {
      ++lineNumber;
      if (!parser.parseLine(line, lineNumber, 0, ahead)) {
        failure = "line " + std::to_string(lineNumber) + ": " + error.message;
        break;
      }
      if (ahead == LineKind::Check && checks != nullptr) checks->push_back(parser.check);
      if (ahead == LineKind::Frame || ahead == LineKind::End) return;
    }
    if (failure.empty()) failure = "the journal's text ends before its end line";
    ahead = LineKind::Other;
  }
};

JournalFrames::JournalFrames(const Journal& journal) : state_(std::make_unique<State>(journal)) {
  // A journal never read (a default one) has no frames and no end answers.
  state_->done = !journal.text;
}

JournalFrames::~JournalFrames() = default;
JournalFrames::JournalFrames(JournalFrames&&) noexcept = default;

const std::string& JournalFrames::failure() const { return state_->failure; }

bool JournalFrames::next(JournalFrame& frame, std::vector<JournalCheck>& checks) {
  State& s = *state_;
  checks.clear();
  if (!s.started) {
    s.started = true;
    if (!s.done) s.advance(nullptr);  // check lines before the first frame belong to none
  }
  if (!s.done && s.ahead == LineKind::Frame) {
    // A copy: the parser's frame is what the next "=" line builds on.
    frame = s.parser.frame;
    s.advance(&checks);
    return true;
  }
  s.done = true;
  frame = s.ahead == LineKind::End ? s.parser.end : JournalFrame{};
  frame.stateHash = 0;
  return false;
}

const char* journalPlayerName(JournalPlayerKind kind) {
  switch (kind) {
    case JournalPlayerKind::Person: return "person";
    case JournalPlayerKind::BuiltIn: return "built-in";
    case JournalPlayerKind::Unknown: break;
  }
  return "unknown";
}

bool validJournalTag(std::string_view kind, std::string_view text) {
  if (kind == "race")
    return text.size() == 16 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (kind == "token") {
    if (text.empty() || text.size() > kJournalTokenMax) return false;
    for (char c : text) {
      const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '~' || c == '-';
      if (!ok) return false;
    }
    return true;
  }
  return false;
}

// Writer -----------------------------------------------------------------------

bool JournalWriter::open(const std::string& path, std::optional<int64_t> seed,
                         JournalPlayerKind player, const std::vector<std::string>& variables,
                         std::string& error, int assist, const JournalTags& tags) {
  // Find out now, not after the game, that the file cannot be written.
  if (!writeJournalText(path, "", error)) return false;
  openInMemory(seed, player, variables, assist, tags);
  path_ = path;
  return true;
}

void JournalWriter::openInMemory(std::optional<int64_t> seed, JournalPlayerKind player,
                                 const std::vector<std::string>& variables, int assist,
                                 const JournalTags& tags) {
  const uint64_t cap = textCap_;
  *this = JournalWriter{};
  textCap_ = cap;
  // The assist line only for an assisted game.
  const bool assisted = assist != kNoAssist;
  addLine(std::string(kMagic) + ' ' + std::to_string(kJournalVersion));
  addLine("seed " + (seed ? std::to_string(*seed) : std::string("clock")));
  if (player != JournalPlayerKind::Unknown) addLine(std::string("player ") + journalPlayerName(player));
  if (assisted) addLine("assist " + std::to_string(assist));
  if (validJournalTag("race", tags.race)) addLine("race " + tags.race);
  if (validJournalTag("token", tags.token)) addLine("token " + tags.token);
  std::string names = "variables";
  for (const std::string& name : variables) names += ' ' + name;
  addLine(names);
  withinBudget_ = variables.size() <= kMaxVariables;
  open_ = true;
}

void JournalWriter::addLine(std::string_view line) {
  text_.append(line);
  text_.append("\n");
  longestLine_ = std::max(longestLine_, line.size());
}

bool JournalWriter::readableWith(std::string_view tail) const {
  size_t longest = longestLine_;
  for (size_t start = 0; start < tail.size();) {
    const size_t end = std::min(tail.find('\n', start), tail.size());
    longest = std::max(longest, end - start);
    start = end + 1;
  }
  return !tooLong_ && withinBudget_ && !text_.failed() && answerCount_ <= kJournalMaxAnswers &&
         text_.size() + tail.size() <= textCap_ && longest <= kMaxLine;
}

namespace {
std::string checkLine(const std::vector<uint64_t>& digests) {
  std::string line = "check ";
  for (uint64_t digest : digests) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", unsigned(digest & 0xff));
    line += buffer;
  }
  return line;
}

// Writes the text (inflated a piece at a time, never whole) and then `tail`.
bool writeText(const DeflatedText& text, std::string_view tail, std::FILE* file) {
  DeflatedText::Reader reader(text);
  std::string_view piece;
  while (reader.next(piece))
    if (std::fwrite(piece.data(), 1, piece.size(), file) != piece.size()) return false;
  if (reader.failed()) return false;
  return std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
}
}  // namespace

FileContent JournalWriter::snapshot(int frames, const std::vector<uint64_t>& digests) {
  std::string tail = checkLine(digests) + "\nend " + std::to_string(frames) + '\n';
  if (!open_ || !readableWith(tail)) return {};
  return [this, tail = std::move(tail)](std::FILE* file) {
    text_.flush();
    return writeText(text_, tail, file);
  };
}

void JournalWriter::answer(const Answer& answer) {
  if (!open_ || tooLong_) return;
  ++answerCount_;
  Answer kept = answer;
  if (answer.question == Question::Clock) {
    kept.value = int32_t(int64_t(answer.value) - lastClock_);
    lastClock_ = answer.value;
  }
  current_.push_back(kept);
}

void JournalWriter::endFrame(uint32_t stateHash) {
  if (tooLong_) return;
  std::vector<Run> runs = runsOf(current_);
  const std::string full = joinRuns(runs);
  std::string line = full;
  bool sameQuestions = runs.size() == previous_.size();
  for (size_t i = 0; sameQuestions && i < runs.size(); ++i)
    sameQuestions = runs[i].answer.sameQuestion(previous_[i].answer);
  if (sameQuestions) {
    // Only the runs that changed (in answer or length), each with the unchanged
    // runs of the same question before it since the last change: the reader
    // gives each token to the next run of its question.
    std::vector<Run> changes;
    size_t cursor = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (runs[i] == previous_[i]) continue;
      for (size_t j = cursor; j < i; ++j)
        if (runs[j].answer.sameQuestion(runs[i].answer)) changes.push_back(runs[j]);
      changes.push_back(runs[i]);
      cursor = i + 1;
    }
    const std::string diff = changes.empty() ? "=" : "= " + joinRuns(changes);
    if (diff.size() < full.size() || runs.empty()) line = diff;
  } else {
    // The same first runs as the previous frame, then others (a real clock's
    // frame end waits a different number of readings from frame to frame).
    size_t same = 0;
    while (same < runs.size() && same < previous_.size() && runs[same] == previous_[same]) ++same;
    if (same > 0) {
      const std::vector<Run> rest(runs.begin() + long(same), runs.end());
      std::string prefixed = "=" + std::to_string(same);
      if (!rest.empty()) prefixed += ' ' + joinRuns(rest);
      if (prefixed.size() < full.size()) line = prefixed;
    }
  }
  line += line.empty() ? ": " : " : ";
  line += hex32(stateHash);
  addLine(line);
  // The reader allows so many answers for the text read so far.
  if (answerCount_ > kAnswersAtStart + kAnswersPerByte * text_.size()) withinBudget_ = false;
  previous_ = std::move(runs);
  current_.clear();
  // Past what the reader takes the journal can never be written: keep no more.
  if (!readableWith("")) {
    tooLong_ = true;
    previous_.clear();
  }
}

void JournalWriter::check(const std::vector<uint64_t>& digests) {
  if (!tooLong_) addLine(checkLine(digests));
}

bool JournalWriter::finish(int frames, std::string& error) {
  if (!open_) return true;
  open_ = false;
  std::string end = "end " + std::to_string(frames);
  if (!current_.empty()) end += ' ' + joinRuns(runsOf(current_));
  current_.clear();
  if (!tooLong_) addLine(end);
  if (answerCount_ > kAnswersAtStart + kAnswersPerByte * text_.size()) withinBudget_ = false;
  if (text_.failed()) {
    error = "not enough memory to keep the journal; no journal written";
    return false;
  }
  // Never a journal the reader would refuse.
  if (!readableWith("")) {
    error = "the game is too long for one journal (" + std::string(tooLong_ ? "more than " : "") +
            std::to_string(answerCount_) + " answers, " + std::to_string(text_.size() >> 20) +
            " MB; a journal holds at most " + std::to_string(kJournalMaxAnswers) + " answers and " +
            std::to_string(textCap_ >> 20) + " MB); no journal written";
    return false;
  }
  text_.close();
  if (path_.empty()) return true;
  return writeJournalText(path_, [this](std::FILE* file) { return writeText(text_, "", file); },
                          error);
}

bool writeJournalText(const std::string& path, const std::string& text, std::string& error) {
  std::string why;
  if (writeFileSafely(path, text, &why)) return true;
  error = "cannot write journal " + why;
  return false;
}

bool writeJournalText(const std::string& path, const FileContent& text, std::string& error) {
  std::string why;
  if (writeFileSafely(path, text, &why)) return true;
  error = "cannot write journal " + why;
  return false;
}

}  // namespace bf
