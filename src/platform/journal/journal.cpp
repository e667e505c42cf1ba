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

constexpr size_t kMaxAnswers = kJournalMaxAnswers;
constexpr int64_t kMaxRepeat = 1 << 16;
constexpr size_t kMaxFileBytes = size_t(256) << 20;
constexpr size_t kMaxVariables = 4096;
// The first line is read on its own, and only a journal's first line goes on.
constexpr size_t kMaxFirstLine = 64;
// The longest line after it: the variables line of kMaxVariables names fits.
constexpr size_t kMaxLine = size_t(128) << 10;
// Answers are held one by one, so a short line that repeats (with "*N" or
// "=") could stand for many: the answers so far may number at most this many
// per byte read, plus a start. Recorded games hold 1.2 to 1.6 answers a byte,
// a paused game in a window (every frame "= : hash") at most about 6.
constexpr size_t kAnswersPerByte = 8;
constexpr size_t kAnswersAtStart = 4096;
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
    if (!runs.empty() && runs.back().answer == a)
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

class Parser {
 public:
  Parser(Journal& out, JournalError& error) : out_(out), error_(error) {}

  bool parse(LineReader& reader) {
    out_ = Journal{};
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
          if (!ended_) return fail(lineNumber - 1, "the journal stops before its end line (cut short?)");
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
                                      std::to_string(kMaxFileBytes >> 20) + " MB)");
        case LineReader::Result::ReadError: return fail(lineNumber, "cannot be read");
      }
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      bytesRead_ = reader.consumed();
      if (!parseLine(line, lineNumber)) {
        error_.line = lineNumber;
        return false;
      }
    }
  }

 private:
  bool fail(int line, std::string message) {
    error_.line = line;
    error_.message = std::move(message);
    return false;
  }
  bool reason(std::string message) {
    error_.message = std::move(message);
    return false;
  }

  bool parseLine(std::string_view line, int lineNumber) {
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
    if (head == "variables") return parseVariables(words);
    if (head == "check") return parseCheck(words, lineNumber);
    if (head == "end") return parseEnd(words, lineNumber);
    return parseFrame(words, lineNumber);
  }

  bool parseSeed(const std::vector<std::string_view>& words) {
    if (seenSeed_) return reason("a second seed line");
    if (!out_.frames.empty()) return reason("the seed line comes after the first frame");
    if (words.size() != 2) return reason("the seed line needs one value");
    seenSeed_ = true;
    if (words[1] == "clock") return true;
    int64_t seed = 0;
    if (!parseNumber(words[1], seed)) return reason("bad seed " + quotedText(words[1]));
    out_.seed = seed;
    return true;
  }

  bool parseVariables(const std::vector<std::string_view>& words) {
    if (!out_.variables.empty() || !out_.frames.empty() || !out_.checks.empty())
      return reason("the variables line comes once, before the frames");
    if (words.size() - 1 > kMaxVariables) return reason("too many variables");
    for (size_t i = 1; i < words.size(); ++i) out_.variables.emplace_back(words[i]);
    return true;
  }

  bool parseCheck(const std::vector<std::string_view>& words, int lineNumber) {
    // The writer adds one every kJournalCheckInterval frames and one at the end.
    if (out_.checks.size() >= out_.frames.size() / kJournalCheckInterval + 2)
      return reason("more check lines than frames call for");
    JournalCheck check;
    if (words.size() != 2 || !parseHex(words[1], check.digests) ||
        check.digests.size() != out_.variables.size())
      return reason("a check line needs two hex digits for each of the " +
                    std::to_string(out_.variables.size()) + " variables");
    check.afterFrames = int(out_.frames.size());
    check.line = lineNumber;
    out_.checks.push_back(std::move(check));
    return true;
  }

  // Appends the tokens' runs (clock answers still as deltas) to `into`.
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

  // Turns the clock deltas into readings and appends the answers to the journal.
  bool append(const std::vector<Run>& runs) {
    size_t total = 0;
    for (const Run& run : runs) total += run.count;
    if (out_.answers.size() + total > kMaxAnswers ||
        out_.answers.size() + total > kAnswersAtStart + kAnswersPerByte * bytesRead_)
      return reason("too many answers for one journal");
    for (const Run& run : runs) {
      for (size_t i = 0; i < run.count; ++i) {
        Answer answer = run.answer;
        if (answer.question == Question::Clock) {
          const int64_t reading = int64_t(clock_) + answer.value;
          if (reading < std::numeric_limits<int32_t>::min() ||
              reading > std::numeric_limits<int32_t>::max())
            return reason("clock reading out of range");
          clock_ = int32_t(reading);
          answer.value = clock_;
        }
        out_.answers.push_back(answer);
      }
    }
    return true;
  }

  bool parseFrame(const std::vector<std::string_view>& words, int lineNumber) {
    if (!seenSeed_) return reason("a frame before the seed line");
    const size_t n = words.size();
    if (n < 2 || words[n - 2] != ":")
      return reason("a frame line ends with ' : ' and the state hash");
    JournalFrame frame;
    if (words[n - 1].size() != 8 || !parseHex(words[n - 1], hashBytes_))
      return reason("bad state hash " + quotedText(words[n - 1]));
    for (uint8_t byte : hashBytes_) frame.stateHash = frame.stateHash << 8 | byte;

    std::vector<Run> runs;
    if (words[0].size() > 1 && words[0][0] == '=') {
      size_t kept = 0;
      if (!parseNumber(words[0].substr(1), kept) || kept > previous_.size())
        return reason(quotedText(words[0]) + ": the previous frame has " +
                      std::to_string(previous_.size()) + " tokens");
      runs.assign(previous_.begin(), previous_.begin() + long(kept));
      if (!parseTokens(words, 1, n - 2, runs)) return false;
    } else if (words[0] == "=") {
      std::vector<Run> overrides;
      if (!parseTokens(words, 1, n - 2, overrides)) return false;
      runs = previous_;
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
    frame.firstAnswer = out_.answers.size();
    frame.line = lineNumber;
    if (!append(runs)) return false;
    frame.answerCount = out_.answers.size() - frame.firstAnswer;
    previous_ = std::move(runs);
    out_.frames.push_back(frame);
    return true;
  }

  bool parseEnd(const std::vector<std::string_view>& words, int lineNumber) {
    int64_t frames = -1;
    if (words.size() < 2 || !parseNumber(words[1], frames) || frames < 0)
      return reason("the end line starts with the number of frames");
    if (size_t(frames) != out_.frames.size())
      return reason("the end line counts " + std::to_string(frames) + " frames, the journal has " +
                    std::to_string(out_.frames.size()));
    std::vector<Run> runs;
    if (!parseTokens(words, 2, words.size(), runs)) return false;
    out_.endFirstAnswer = out_.answers.size();
    out_.endLine = lineNumber;
    if (!append(runs)) return false;
    out_.endAnswerCount = out_.answers.size() - out_.endFirstAnswer;
    ended_ = true;
    return true;
  }

  Journal& out_;
  JournalError& error_;
  bool seenSeed_ = false;
  bool ended_ = false;
  int32_t clock_ = 0;
  std::vector<Run> previous_;
  std::vector<uint8_t> hashBytes_;
  std::vector<std::string_view> words_;
  size_t bytesRead_ = 0;
};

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
  reader.openText(text, kMaxFileBytes);
  return parseJournal(reader, out, error);
}

bool readJournalFile(const std::string& path, Journal& out, std::string& error) {
  LineReader reader;
  std::string why;
  if (!reader.open(path, kMaxFileBytes, why)) {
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
  Parser parser(out, error);
  const bool ok = parser.parse(reader);
  if (!ok) out = Journal{};
  return ok;
}

bool journalBytesParse(const uint8_t* data, size_t size) {
  Journal journal;
  JournalError error;
  return parseJournal(std::string_view(reinterpret_cast<const char*>(data), size), journal, error);
}

// Writer -----------------------------------------------------------------------

bool JournalWriter::open(const std::string& path, std::optional<int64_t> seed,
                         const std::vector<std::string>& variables, std::string& error) {
  // Find out now, not after the game, that the file cannot be written.
  if (!writeJournalText(path, "", error)) return false;
  openInMemory(seed, variables);
  path_ = path;
  return true;
}

void JournalWriter::openInMemory(std::optional<int64_t> seed,
                                 const std::vector<std::string>& variables) {
  *this = JournalWriter{};
  text_ = std::string(kMagic) + ' ' + std::to_string(kJournalVersion) + '\n';
  text_ += "seed " + (seed ? std::to_string(*seed) : std::string("clock")) + '\n';
  text_ += "variables";
  for (const std::string& name : variables) text_ += ' ' + name;
  text_ += '\n';
  open_ = true;
}

std::string JournalWriter::snapshot(int frames, const std::vector<uint64_t>& digests) const {
  JournalWriter copy;
  copy.check(digests);
  return text_ + copy.text_ + "end " + std::to_string(frames) + '\n';
}

void JournalWriter::answer(const Answer& answer) {
  if (!open_) return;
  ++answerCount_;
  Answer kept = answer;
  if (answer.question == Question::Clock) {
    kept.value = int32_t(int64_t(answer.value) - lastClock_);
    lastClock_ = answer.value;
  }
  current_.push_back(kept);
}

void JournalWriter::endFrame(uint32_t stateHash) {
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
  text_ += line.empty() ? ":" : line + " :";
  text_ += ' ' + hex32(stateHash) + '\n';
  previous_ = std::move(runs);
  current_.clear();
}

void JournalWriter::check(const std::vector<uint64_t>& digests) {
  text_ += "check ";
  for (uint64_t digest : digests) {
    char buffer[3];
    std::snprintf(buffer, sizeof buffer, "%02x", unsigned(digest & 0xff));
    text_ += buffer;
  }
  text_ += '\n';
}

bool JournalWriter::finish(int frames, std::string& error) {
  if (!open_) return true;
  open_ = false;
  text_ += "end " + std::to_string(frames);
  if (!current_.empty()) text_ += ' ' + joinRuns(runsOf(current_));
  text_ += '\n';
  current_.clear();
  return writeJournalText(path_, text_, error);
}

bool writeJournalText(const std::string& path, const std::string& text, std::string& error) {
  std::string why;
  if (writeFileSafely(path, text, &why)) return true;
  error = "cannot write journal " + why;
  return false;
}

}  // namespace bf
