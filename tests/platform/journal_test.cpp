// The replay journal's text: what the writer makes reads back as the same
// answers, repeated frames shrink to a few characters, and a damaged, cut or
// foreign file is refused with the line that shows it.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/journal/journal.h"
#include "platform/journal/journal_services.h"

namespace fs = std::filesystem;

namespace bf {
namespace {

std::string readText(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A journal's frames as the replay reads them, with every answer spelled out
// (clock answers as readings).
struct ReadBack {
  std::vector<std::vector<Answer>> frames;
  std::vector<uint32_t> hashes;
  std::vector<Answer> end;
  std::vector<JournalCheck> checks;
};

ReadBack readBack(const Journal& journal) {
  ReadBack out;
  JournalFrames frames(journal);
  JournalFrame frame;
  std::vector<JournalCheck> checks;
  int32_t clock = 0;
  auto expand = [&clock](const JournalFrame& f) {
    std::vector<Answer> answers;
    for (const JournalRun& run : f.runs)
      for (size_t i = 0; i < run.count; ++i) {
        Answer a = run.answer;
        if (a.question == Question::Clock) a.value = clock += a.value;
        answers.push_back(a);
      }
    return answers;
  };
  while (frames.next(frame, checks)) {
    out.frames.push_back(expand(frame));
    out.hashes.push_back(frame.stateHash);
    out.checks.insert(out.checks.end(), checks.begin(), checks.end());
  }
  EXPECT_EQ(frames.failure(), "");
  out.end = expand(frame);
  return out;
}

Answer clock(int ms) { return Answer{Question::Clock, 0, ms}; }
Answer pointerX(int x) { return Answer{Question::MouseX, 0, x}; }
Answer key(int k, int v) { return Answer{Question::KeyHit, k, v}; }
Answer hit(int b, int v) { return Answer{Question::MouseHit, b, v}; }

// Frames of answers written by JournalWriter, then parsed.
struct RoundTrip {
  std::vector<std::vector<Answer>> frames;
  std::vector<Answer> end;
  std::string text;
  Journal journal;

  void run() {
    const fs::path path = fs::temp_directory_path() / ("brickfall-journal-test-" + std::to_string(getpid()) + ".rec");
    JournalWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path.string(), 23, JournalPlayerKind::Person, {"score", "lives"}, error)) << error;
    uint32_t hash = 0x1000;
    for (const auto& frame : frames) {
      for (const Answer& a : frame) writer.answer(a);
      writer.endFrame(hash++);
    }
    writer.check({0x1234, 0xff});
    for (const Answer& a : end) writer.answer(a);
    ASSERT_TRUE(writer.finish(int(frames.size()), error)) << error;
    text = readText(path);
    JournalError why;
    ASSERT_TRUE(parseJournal(text, journal, why)) << why.line << ": " << why.message << "\n" << text;
    fs::remove(path);
  }
};

TEST(Journal, WrittenAnswersReadBackInOrderFrameByFrame) {
  RoundTrip trip;
  trip.frames = {
      {clock(1000), clock(1000), key(27, 0), pointerX(320), hit(1, 0), clock(1017)},
      {clock(1030), clock(1030), key(27, 0), pointerX(322), hit(1, 1), clock(1047)},
      {clock(1040), key(27, 1)},  // other questions; the clock may even step back
      {},
      {clock(1050), key(27, 0), clock(1051), clock(1052)},
      {clock(1062), key(27, 0), clock(1063), clock(1066)},  // the same start, another end
  };
  trip.end = {Answer{Question::Quit, 0, 0}, clock(1040)};
  trip.run();
  const Journal& j = trip.journal;
  ASSERT_EQ(j.frameCount, 6u);
  EXPECT_EQ(j.seed, 23);
  EXPECT_EQ(j.variables, (std::vector<std::string>{"score", "lives"}));
  const ReadBack read = readBack(j);
  EXPECT_EQ(read.frames, trip.frames);
  EXPECT_EQ(read.end, trip.end);
  for (uint32_t f = 0; f < 6; ++f) EXPECT_EQ(read.hashes[f], 0x1000u + f);
  EXPECT_EQ(j.answerCount, 24u);
  // The only check line follows the last frame, and is the journal's last: the run's end.
  ASSERT_EQ(read.checks.size(), 1u);
  ASSERT_TRUE(j.lastCheck);
  EXPECT_EQ(read.checks[0].line, j.lastCheck->line);
  EXPECT_EQ(j.lastCheck->afterFrames, 6);
  EXPECT_EQ(j.lastCheck->digests, (std::vector<uint8_t>{0x34, 0xff}));
  // The second frame only names what changed.
  EXPECT_NE(trip.text.find("\n= t+13 x=322 h1=1 : 00001001\n"), std::string::npos) << trip.text;
  // The last keeps the first two tokens of the one before.
  EXPECT_NE(trip.text.find("\n=2 t+1 t+3 : 00001005\n"), std::string::npos) << trip.text;
}

TEST(Journal, RepeatedAnswersAndFramesStaySmall) {
  RoundTrip trip;
  int now = 1000;
  for (int f = 0; f < 600; ++f) {
    std::vector<Answer> frame = {clock(now), key(27, 0), pointerX(320)};
    for (int i = 0; i < 5; ++i) frame.push_back(clock(++now));
    now += 13;
    trip.frames.push_back(frame);
  }
  trip.run();
  EXPECT_EQ(trip.journal.answerCount, 600u * 8u);
  EXPECT_EQ(readBack(trip.journal).frames.back().back(), clock(now - 13));
  // One frame in full ("t+1*5"), then "= : hash" for each of the others.
  EXPECT_NE(trip.text.find("t+1*5"), std::string::npos);
  EXPECT_LT(trip.text.size(), 600u * 14u);
}

TEST(Journal, DamagedCutOrForeignTextNamesTheLine) {
  const std::string good =
      "brickfall-journal 1\nseed 5\nvariables a b\nt+1000 x=3 : 0000abcd\n= x=4 : 0000abce\n"
      "check 0102\nend 2 q=0\n";
  Journal journal;
  JournalError error;
  ASSERT_TRUE(parseJournal(good, journal, error)) << error.message;
  EXPECT_EQ(journal.player, JournalPlayerKind::Unknown);
  for (JournalPlayerKind kind : {JournalPlayerKind::Person, JournalPlayerKind::BuiltIn}) {
    ASSERT_TRUE(parseJournal("brickfall-journal 4\nseed 5\nplayer " + std::string(journalPlayerName(kind)) +
                                 "\nend 0\n",
                             journal, error))
        << error.message;
    EXPECT_EQ(journal.player, kind);
  }
  ASSERT_TRUE(parseJournal("brickfall-journal 5\nseed 5\nplayer person\nassist 70\nend 0\n", journal, error))
      << error.message;
  EXPECT_EQ(journal.assist, 70);
  ASSERT_TRUE(parseJournal("brickfall-journal 5\nseed 5\nend 0\n", journal, error)) << error.message;
  EXPECT_EQ(journal.assist, 100);

  struct Case {
    std::string text;
    int line;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"", 1, "not a brickfall journal"},
      {"\x89PNG\r\n\x1a\n", 1, "not a brickfall journal"},
      {"brickfall-journal 9\n", 1, "newer"},
      {good.substr(0, good.find("end 2")), 6, "cut short"},
      {good.substr(0, good.find("abce") + 2), 5, "cut short"},
      {good.substr(0, good.find("abce") + 2) + "\n", 5, "bad state hash"},
      {"brickfall-journal 1\nseed 5\nt+1 : 00000000\nt+1 : 00000000\nend 3\n", 5, "journal has 2"},
      {"brickfall-journal 1\nseed 5\nt+1 w=3 : 00000000\nend 1\n", 3, "unknown answer 'w=3'"},
      {"brickfall-journal 1\nseed 5\nx=1*0 : 00000000\nend 1\n", 3, "repeat"},
      {"brickfall-journal 1\nseed 5\nx=1*99999999999 : 00000000\nend 1\n", 3, "repeat"},
      {"brickfall-journal 1\nseed 5\nt+2147483647 t+1 : 00000000\nend 1\n", 3, "out of range"},
      {"brickfall-journal 1\nseed 5\nx=1 : 00000000\n= y=2 : 00000000\nend 2\n", 4, "no matching"},
      {"brickfall-journal 1\nt+1 : 00000000\nend 1\n", 2, "before the seed"},
      {"brickfall-journal 1\nseed five\nend 0\n", 2, "bad seed"},
      {"brickfall-journal 1\nseed 5\nvariables a\ncheck 0102\nend 0\n", 4, "two hex digits"},
      {"brickfall-journal 1\nseed 5\nend 0\nt+1 : 00000000\n", 4, "after the end"},
      {"brickfall-journal 1\nseed 5\nk=1 : 00000000\nend 1\n", 3, "unknown answer"},
      {"brickfall-journal 1\nseed 5\nx=1 : 00000000\n=2 : 00000000\nend 2\n", 4, "has 1 tokens"},
      {"brickfall-journal 1\nseed 5\nx=1 : 00000000\n=-1 : 00000000\nend 2\n", 4, "has 1 tokens"},
      {"brickfall-journal 4\nseed 5\nplayer robot\nend 0\n", 3, "unknown player 'robot'"},
      {"brickfall-journal 4\nseed 5\nplayer\nend 0\n", 3, "needs one value"},
      {"brickfall-journal 4\nseed 5\nplayer person\nplayer person\nend 0\n", 4, "a second player line"},
      {"brickfall-journal 4\nseed 5\nx=1 : 00000000\nplayer person\nend 1\n", 4, "after the first frame"},
      // The assist line is version 5's, and says one of the paces.
      {"brickfall-journal 4\nseed 5\nassist 80\nend 0\n", 3, "an assist line in a version 4 journal"},
      {"brickfall-journal 5\nseed 5\nassist 75\nend 0\n", 3, "one of 100, 90, 80, 70 or 60"},
      {"brickfall-journal 5\nseed 5\nassist 0x50\nend 0\n", 3, "one of 100, 90, 80, 70 or 60"},
      {"brickfall-journal 5\nseed 5\nassist\nend 0\n", 3, "one of 100, 90, 80, 70 or 60"},
      {"brickfall-journal 5\nseed 5\nassist 80 80\nend 0\n", 3, "one of 100, 90, 80, 70 or 60"},
      {"brickfall-journal 5\nseed 5\nassist 80\nassist 80\nend 0\n", 4, "a second assist line"},
      {"brickfall-journal 5\nseed 5\nx=1 : 00000000\nassist 80\nend 1\n", 4, "after the first frame"},
      {"brickfall-journal 7\nseed 5\nend 0\n", 1, "newer than this brickfall reads (6)"},
      // A raced ghost and a board's token are version 6's, once each, before the variables.
      {"brickfall-journal 5\nseed 5\nrace 0123456789abcdef\nend 0\n", 3, "a race line in a version 5 journal"},
      {"brickfall-journal 6\nseed 5\nrace 0123456789ABCDEF\nend 0\n", 3, "16 hex digits"},
      {"brickfall-journal 6\nseed 5\nrace 01234567\nend 0\n", 3, "16 hex digits"},
      {"brickfall-journal 6\nseed 5\ntoken a/b\nend 0\n", 3, "1 to 200 of"},
      {"brickfall-journal 6\nseed 5\ntoken\nend 0\n", 3, "1 to 200 of"},
      {"brickfall-journal 6\nseed 5\ntoken a\ntoken b\nend 0\n", 4, "a second token line"},
      {"brickfall-journal 6\nseed 5\nvariables a\ntoken a\nend 0\n", 4, "before the variables line"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JournalError why;
    EXPECT_FALSE(parseJournal(c.text, journal, why));
    EXPECT_EQ(why.line, c.line) << why.message;
    EXPECT_NE(why.message.find(c.says), std::string::npos) << why.message;
  }

  // Every prefix of a good journal is refused, none crashes.
  for (size_t n = 0; n + 1 < good.size(); ++n)
    EXPECT_FALSE(journalBytesParse(reinterpret_cast<const uint8_t*>(good.data()), n)) << n;
}

TEST(Journal, RandomDamageIsRefusedOrReadNeverACrash) {
  RoundTrip trip;
  for (int f = 0; f < 40; ++f)
    trip.frames.push_back({clock(1000 + 17 * f), key(27, 0), pointerX(300 + f % 7), hit(1, f == 9)});
  trip.run();
  uint32_t random = 12345;
  auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  const std::string alphabet = "0123456789abcdef+-=*: \nxyqfdhkt#";
  for (int i = 0; i < 3000; ++i) {
    std::string damaged = trip.text;
    for (int edits = 1 + int(next() % 4); edits > 0; --edits) {
      const size_t at = next() % damaged.size();
      switch (next() % 3) {
        case 0: damaged[at] = alphabet[next() % alphabet.size()]; break;
        case 1: damaged.erase(at, 1 + next() % 8); break;
        default: damaged.insert(at, 1, alphabet[next() % alphabet.size()]); break;
      }
    }
    Journal journal;
    JournalError why;
    if (!parseJournal(damaged, journal, why)) {
      EXPECT_GE(why.line, 1);
      EXPECT_FALSE(why.message.empty());
      continue;
    }
    // What reads as a journal reads again, frame by frame, as the replay reads it.
    const ReadBack read = readBack(journal);
    EXPECT_EQ(read.frames.size(), journal.frameCount);
  }
}

TEST(Journal, FileErrorsNameTheFile) {
  const fs::path path = fs::temp_directory_path() / ("brickfall-journal-cut-" + std::to_string(getpid()) + ".rec");
  std::ofstream(path) << "brickfall-journal 1\nseed 1\n";
  Journal journal;
  std::string error;
  EXPECT_FALSE(readJournalFile(path.string(), journal, error));
  EXPECT_EQ(error, path.string() + ":2: the journal stops before its end line (cut short?)");
  fs::remove(path);
  EXPECT_FALSE(readJournalFile(path.string(), journal, error));
  EXPECT_EQ(error.rfind(path.string() + ": cannot read the journal", 0), 0u) << error;
}

// Lines that once made the reader hold many times the file in memory stop at
// the first line that goes past what a journal of that length can hold.
TEST(Journal, ShortLinesThatStandForMuchAreRefusedEarly) {
  const std::string head = "brickfall-journal 1\nseed 1\nvariables a\n";
  auto repeated = [](const std::string& line, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += line;
    return text;
  };
  struct Case {
    const char* what;
    std::string text;
    int lastLine;  // refused at this line or before
    const char* says;
  };
  const Case cases[] = {
      {"one long line of words", repeated("a ", 1 << 20), 1, "not a brickfall journal"},
      {"a first line that never ends", std::string(1 << 20, 'b'), 1, "not a brickfall journal"},
      {"check lines with no frames", head + repeated("check 00\n", 100000), 6, "more check lines"},
      {"clock answers repeated 65536 times", head + repeated("t+0*65536 : 00000000\n", 800), 5,
       "too many answers"},
      {"frames that repeat a long frame", head + repeated("x=1*60000 ", 10) + ": 00000000\n" +
                                              repeated("= : 00000000\n", 100000),
       12, "too many answers"},
      {"a line longer than any journal's", head + std::string(1 << 20, 'x') + "\n", 4, "longer than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Journal journal;
    JournalError why;
    EXPECT_FALSE(parseJournal(c.text, journal, why));
    EXPECT_LE(why.line, c.lastLine) << why.message;
    EXPECT_NE(why.message.find(c.says), std::string::npos) << why.message;
    EXPECT_TRUE(journal.frameCount == 0 && !journal.text) << "nothing kept of a refused journal";
  }
}

// A long game: more answers than a journal could once hold (2^24, ten hours
// of a window's game stand for about 240 million), read without holding them
// one by one: the text is kept deflated, a small part of its length.
TEST(Journal, AJournalOfMoreAnswersThanOnceAllowedReadsInLittleMemory) {
  std::string text = "brickfall-journal 3\nseed 1\nvariables a\n";
  // 100 answers a frame (the reader allows 8 a byte), each later frame "= : hash".
  text += "t+1*50 x=300*49 k27=0 : 00000000\n";
  const uint32_t frames = 170000;
  char line[32];
  for (uint32_t f = 1; f < frames; ++f) {
    std::snprintf(line, sizeof line, "= : %08x\n", f * 2654435761u);
    text += line;
    if (f % 64 == 0) text += "check 00\n";
  }
  text += "check 01\nend " + std::to_string(frames) + " q=1\n";

  Journal journal;
  JournalError why;
  ASSERT_TRUE(parseJournal(text, journal, why)) << why.line << ": " << why.message;
  EXPECT_EQ(journal.frameCount, frames);
  EXPECT_EQ(journal.answerCount, uint64_t(frames) * 100 + 1);
  EXPECT_GT(journal.answerCount, uint64_t(1) << 24);
  EXPECT_LT(journal.text->bytesHeld(), text.size() / 2) << text.size();

  // The replay reads every frame back: the clock has stepped 50 ms a frame.
  JournalFrames read(journal);
  JournalFrame frame;
  std::vector<JournalCheck> checks;
  uint64_t answers = 0, checkLines = 0;
  int64_t clock = 0;
  uint32_t count = 0, lastHash = 0;
  while (read.next(frame, checks)) {
    ++count;
    lastHash = frame.stateHash;
    checkLines += checks.size();
    for (const JournalRun& run : frame.runs) {
      answers += run.count;
      if (run.answer.question == Question::Clock) clock += int64_t(run.answer.value) * int64_t(run.count);
    }
  }
  EXPECT_EQ(read.failure(), "");
  EXPECT_EQ(count, frames);
  EXPECT_EQ(answers, uint64_t(frames) * 100);
  EXPECT_EQ(clock, int64_t(frames) * 50);
  EXPECT_EQ(lastHash, (frames - 1) * 2654435761u);
  EXPECT_EQ(checkLines, frames / 64 + 1);
  ASSERT_EQ(frame.runs.size(), 1u);
  EXPECT_EQ(frame.runs[0].answer, (Answer{Question::Quit, 0, 1}));
}

// The writer never makes a journal its reader refuses: a journal that would
// hold more answers than its text allows is neither kept nor written, and one
// just within reads back; a run longer than a token may repeat goes on in a second.
TEST(Journal, TheWriterKeepsOnlyJournalsTheReaderTakes) {
  struct Case {
    const char* what;
    int shortFrames;      // frames of one answer before
    int answersInFrame;   // then one frame of this many mouseX answers
    bool readable;
  };
  const Case cases[] = {
      {"within the answers the text allows", 0, 4000, true},
      {"more answers than so short a text allows", 0, 5000, false},
      {"a run longer than one token may repeat", 1200, 70000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalWriter writer;
    writer.openInMemory(1, JournalPlayerKind::Unknown, {"a"});
    for (int f = 0; f < c.shortFrames; ++f) {
      writer.answer(pointerX(f));
      writer.endFrame(uint32_t(f));
    }
    for (int i = 0; i < c.answersInFrame; ++i) writer.answer(pointerX(7));
    writer.endFrame(0xabcd);
    const auto snapshot = writer.snapshot(c.shortFrames + 1, {0x12});
    EXPECT_EQ(bool(snapshot), c.readable);
    std::string error;
    if (!c.readable) {
      EXPECT_FALSE(writer.finish(c.shortFrames + 1, error));
      EXPECT_NE(error.find("too long for one journal"), std::string::npos) << error;
      // The same text, made by hand, is refused by the reader.
      std::string text = "brickfall-journal 3\nseed 1\nvariables a\nx=7*" +
                         std::to_string(c.answersInFrame) + " : 0000abcd\ncheck 12\nend 1\n";
      Journal journal;
      JournalError why;
      EXPECT_FALSE(parseJournal(text, journal, why));
      EXPECT_NE(why.message.find("too many answers"), std::string::npos) << why.message;
      continue;
    }
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(snapshot(file));
    std::string text(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(text.data(), 1, text.size(), file), text.size());
    std::fclose(file);
    Journal journal;
    JournalError why;
    ASSERT_TRUE(parseJournal(text, journal, why)) << why.line << ": " << why.message;
    EXPECT_EQ(journal.frameCount, size_t(c.shortFrames + 1));
    EXPECT_EQ(journal.answerCount, uint64_t(c.shortFrames + c.answersInFrame));
    // The writer goes on after a snapshot, and its finished journal reads too.
    EXPECT_TRUE(writer.finish(c.shortFrames + 1, error)) << error;
  }
}

// An assisted game's journal says its assist in its header; a plain game's has
// no assist line.
TEST(Journal, OnlyAnAssistedGamesJournalHasAnAssistLine) {
  struct Case {
    int assist;
    const char* head;
  };
  const Case cases[] = {
      {100, "brickfall-journal 6\nseed 3\nplayer built-in\nvariables a\n"},
      {80, "brickfall-journal 6\nseed 3\nplayer built-in\nassist 80\nvariables a\n"},
      {60, "brickfall-journal 6\nseed 3\nplayer built-in\nassist 60\nvariables a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assist);
    const fs::path path =
        fs::temp_directory_path() / ("brickfall-assist-" + std::to_string(getpid()) + ".rec");
    JournalWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path.string(), 3, JournalPlayerKind::BuiltIn, {"a"}, error, c.assist)) << error;
    writer.answer(clock(1000));
    writer.endFrame(7);
    writer.check({1});
    ASSERT_TRUE(writer.finish(1, error)) << error;
    const std::string text = readText(path);
    fs::remove(path);
    EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
    Journal journal;
    JournalError why;
    ASSERT_TRUE(parseJournal(text, journal, why)) << why.message;
    EXPECT_EQ(journal.assist, c.assist);
    EXPECT_EQ(journal.frameCount, 1u);
    EXPECT_TRUE(journal.race.empty());
    EXPECT_TRUE(journal.token.empty());
    // Kept in memory (a person's game) the same.
    writer.openInMemory(3, JournalPlayerKind::BuiltIn, {"a"}, c.assist);
    writer.endFrame(7);
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(writer.snapshot(1, {1})(file));
    std::string kept(size_t(std::ftell(file)), '\0');
    std::rewind(file);
    ASSERT_EQ(std::fread(kept.data(), 1, kept.size(), file), kept.size());
    std::fclose(file);
    EXPECT_EQ(kept.rfind(c.head, 0), 0u) << kept;
  }
}

// A journal that passes its cap keeps nothing more: its text and its memory
// stay where they were while the game goes on, and it is never written nor
// snapshot. Whatever stops it (the text's size, answers past what the text
// allows), the same.
TEST(Journal, TheWriterStopsGrowingWhenItPassesItsCap) {
  constexpr uint64_t kCap = 64 * 1024;
  struct Case {
    const char* what;
    int answersInFrame;
  };
  const Case cases[] = {{"the text's size", 3}, {"the answers the text allows", 5000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    JournalWriter writer;
    writer.setTextCap(kCap);
    writer.openInMemory(1, JournalPlayerKind::Unknown, {"a"});
    uint64_t textAtCap = 0;
    size_t heldAtCap = 0;
    for (int f = 0; f < 20000; ++f) {
      for (int i = 0; i < c.answersInFrame; ++i) writer.answer(pointerX(c.answersInFrame > 3 ? 7 : f * 7 + i));
      writer.endFrame(uint32_t(f * 2654435761u));
      if (f % 64 == 0) writer.check({uint64_t(f)});
      if (writer.tooLong() && textAtCap == 0) {
        textAtCap = writer.textBytes();
        heldAtCap = writer.bytesHeld();
      }
    }
    ASSERT_TRUE(writer.tooLong());
    EXPECT_LE(writer.textBytes(), kCap + 200) << "one line past the cap at most";
    EXPECT_EQ(writer.textBytes(), textAtCap);
    EXPECT_EQ(writer.bytesHeld(), heldAtCap);
    EXPECT_FALSE(writer.snapshot(20000, {0x12}));
    std::string error;
    EXPECT_FALSE(writer.finish(20000, error));
    EXPECT_NE(error.find("too long for one journal"), std::string::npos) << error;
  }
}

// A reason that quotes the journal shows no byte that could steer a terminal
// and stays short, whatever the line held.
TEST(Journal, QuotedTextInReasonsIsShortAndHasNoControls) {
  const std::string steer = "\x1b]0;owned\x07\x1b[2J\xc2\x9b\xe2\x80\xae";
  const std::string lines[] = {
      "seed " + steer + std::string(100000, '9') + "\n",
      "seed 1\nt+1 " + steer + " : 00000000\n",
      "seed 1\nx=1*" + steer + " : 00000000\n",
      "seed 1\nx=1 : " + steer + "\n",
  };
  for (const std::string& line : lines) {
    Journal journal;
    JournalError why;
    EXPECT_FALSE(parseJournal("brickfall-journal 1\n" + line, journal, why));
    SCOPED_TRACE(why.message);
    EXPECT_LT(why.message.size(), 120u);
    for (unsigned char c : why.message) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
  }
}

TEST(JournalPlayer, AnswersInOrderAndNoticesAnotherQuestion) {
  Journal journal;
  JournalError why;
  ASSERT_TRUE(parseJournal("brickfall-journal 1\nseed 1\nt+1000 d2=1 x=300 : 00000000\n"
                           "= d2=0 : 00000000\nend 2 t+5\n",
                           journal, why));
  auto player = std::make_shared<JournalPlayer>(journal);
  ReplayInput input(player, nullptr);
  ReplayClock clock(player, nullptr);
  EXPECT_EQ(clock.milliseconds(), 1000);
  EXPECT_EQ(input.mouseDown(2), 1);
  EXPECT_EQ(input.mouseX(), 300);
  EXPECT_TRUE(player->endFrame(1));
  // "=" repeats the clock's step too.
  EXPECT_EQ(clock.milliseconds(), 2000);
  // The game asks mouseHit(1) where mouseDown(2) was recorded.
  EXPECT_EQ(input.mouseHit(1), 0);
  EXPECT_TRUE(player->diverged());
  EXPECT_EQ(player->divergence(),
            "frame 2 (line 4): the game asked mouseHit(1), the journal has mouseDown(2) next");
  // The stand-in clock moves on, so a frame's wait for time still ends.
  EXPECT_EQ(clock.milliseconds(), 2001);
  EXPECT_EQ(clock.milliseconds(), 2002);
  EXPECT_FALSE(player->endFrame(2));
}

// Each outside fact is taken from the journal only from the version that
// first journaled it on; an older journal's game never asked it, so the replay
// gets the live answer and the journal's next answer stays where it is.
TEST(JournalPlayer, EachFactIsReadFromTheVersionsThatJournalItAndOlderOnesGetTheLiveAnswer) {
  struct Fact {
    int question;
    int firstVersion;
  };
  const Fact facts[] = {{kFactNameWanted, 1},
                        {kFactFreshSeed, 2},
                        {kFactEscapeToTable, 2},
                        {kFactTableKeys, 3},
                        {kFactCloseToTable, kJournalVersionCloseAsksName},
                        {kFactScreenSwitched, 4},
                        {kFactMenuGame, kJournalVersionMenu},
                        {kFactFairGame, kJournalVersionFair}};
  for (const Fact& fact : facts) {
    for (int version = 1; version <= kJournalVersion; ++version) {
      SCOPED_TRACE("fact " + std::to_string(fact.question) + ", version " + std::to_string(version));
      const bool journaled = version >= fact.firstVersion;
      const std::string fact7 = journaled ? "o" + std::to_string(fact.question) + "=7 " : "";
      Journal journal;
      JournalError why;
      ASSERT_TRUE(parseJournal("brickfall-journal " + std::to_string(version) + "\nseed 1\n" + fact7 +
                                   "k27=1 : 00000000\nend 1\n",
                               journal, why))
          << why.message;
      auto player = std::make_shared<JournalPlayer>(journal);
      ReplayInput input(player, nullptr);
      EXPECT_EQ(input.outsideFact(fact.question, 9), journaled ? 7 : 9);
      EXPECT_EQ(input.keyHit(27), 1);
      EXPECT_TRUE(player->endFrame(1)) << player->divergence();
    }
  }
}

TEST(JournalPlayer, FewerQuestionsThanRecordedIsADivergenceButTheEndIsLenient) {
  Journal journal;
  JournalError why;
  ASSERT_TRUE(parseJournal("brickfall-journal 1\nseed 1\nt+10 k27=0 : 00000000\n"
                           "t+10 : 00000000\nend 2 t+5\n",
                           journal, why));
  auto player = std::make_shared<JournalPlayer>(journal);
  ReplayClock clock(player, nullptr);
  ReplayInput input(player, nullptr);
  EXPECT_EQ(clock.milliseconds(), 10);
  EXPECT_FALSE(player->endFrame(1));
  EXPECT_NE(player->divergence().find("fewer questions"), std::string::npos);

  auto second = std::make_shared<JournalPlayer>(journal);
  ReplayClock clock2(second, nullptr);
  ReplayInput input2(second, nullptr);
  EXPECT_EQ(clock2.milliseconds(), 10);
  EXPECT_EQ(input2.keyHit(27), 0);
  EXPECT_TRUE(second->endFrame(1));
  EXPECT_EQ(clock2.milliseconds(), 20);
  EXPECT_TRUE(second->endFrame(2));
  // After the last frame: the end's answers, then the last reading again.
  EXPECT_EQ(clock2.milliseconds(), 25);
  EXPECT_EQ(clock2.milliseconds(), 25);
  EXPECT_EQ(input2.quitRequested(), false);
  EXPECT_FALSE(second->diverged());
}

}  // namespace
}  // namespace bf

namespace bf {
namespace {

// A real clock stand-in that jumps when slept on, counting the sleeps.
class SteppedClock : public Clock {
 public:
  int milliseconds() override { return now; }
  void sleepMs(int ms) override { now += std::max(1, ms), sleeps += 1; }
  void sleepUntilPast(int targetMs) override { now = std::max(now + 1, targetMs + 1), sleeps += 1; }
  int now = 5000, sleeps = 0;
};

// A replay in a window keeps the recorded pace: a frame of a headless
// recording (four 1 ms naps read as 1000, 1001, ... 1004) takes the 4 ms it
// took there in one sleep, not 4 + 3 + 2 + 1; a recording's long frame keeps
// its length; and a replay that fell behind goes on from where it is instead
// of racing through frames to catch up.
TEST(JournalPlayer, AReplayInAWindowKeepsTheRecordedPaceInOneSleepAFrame) {
  Journal journal;
  JournalError why;
  ASSERT_TRUE(parseJournal("brickfall-journal 1\nseed 1\n"
                           "t+1000 t+0 t+1 t+1 t+1 t+1 : 00000000\n"
                           "t+0 t+0 t+1 t+1 t+1 t+1 : 00000000\n"
                           "t+30 t+0 t+1 t+1 t+1 t+1 : 00000000\n"
                           "t+0 t+0 t+1 t+1 t+1 t+1 : 00000000\nend 4\n",
                           journal, why))
      << why.message;
  auto player = std::make_shared<JournalPlayer>(journal);
  auto real = std::make_shared<SteppedClock>();
  ReplayClock clock(player, real);
  // One frame as the game runs it: the frame's clock reads, then the wait
  // for the clock to pass 3 ms after its second reading.
  auto frame = [&](int number) {
    clock.milliseconds();
    const int target = clock.milliseconds() + 3;
    do clock.sleepUntilPast(target);
    while (clock.milliseconds() <= target);
    EXPECT_TRUE(player->endFrame(number)) << player->divergence();
  };
  frame(1);
  EXPECT_EQ(real->now, 5004);
  EXPECT_EQ(real->sleeps, 1);
  frame(2);
  EXPECT_EQ(real->now, 5008);
  EXPECT_EQ(real->sleeps, 2);
  // The recording's 30 ms frame.
  frame(3);
  EXPECT_EQ(real->now, 5042);
  // Half a second lost here (the machine was busy): no sleep shortened to catch up.
  real->now += 500;
  frame(4);
  EXPECT_EQ(real->now, 5546);
}

}  // namespace
}  // namespace bf
