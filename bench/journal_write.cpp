// What journaling a game costs as it is played: a recorded game's answers are
// given again, frame by frame, to a journal writer kept in memory (as every
// person's game is), and the deflating stream alone is timed on the same
// lines. The counters give the text and the memory held per frame, so the
// memory per hour of play is frames per second x 3600 x bytesHeldPerFrame
// (plus bytesHeldAtStart, the compressor's state).
// The game is BRICKFALL_BENCH_JOURNAL when set (a game recorded in a window,
// say), else a regression replay.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/deflated_text.h"
#include "platform/journal/journal.h"

namespace {

struct Recorded {
  std::vector<std::vector<bf::Answer>> frames;  // clock answers as readings
  std::vector<uint32_t> hashes;
};

const Recorded& recorded() {
  static const Recorded game = [] {
    Recorded out;
    const char* chosen = std::getenv("BRICKFALL_BENCH_JOURNAL");
    const std::string path = chosen != nullptr ? chosen
                                               : std::string(BRICKFALL_SOURCE_DIR) + "/tests/replays/autoplay-7.rec";
    bf::Journal journal;
    std::string error;
    if (!bf::readJournalFile(path, journal, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      std::exit(1);
    }
    bf::JournalFrames frames(journal);
    bf::JournalFrame frame;
    std::vector<bf::JournalCheck> checks;
    int32_t clock = 0;
    while (frames.next(frame, checks)) {
      std::vector<bf::Answer> answers;
      for (const bf::JournalRun& run : frame.runs)
        for (size_t i = 0; i < run.count; ++i) {
          bf::Answer a = run.answer;
          if (a.question == bf::Question::Clock) a.value = clock += a.value;
          answers.push_back(a);
        }
      out.frames.push_back(std::move(answers));
      out.hashes.push_back(frame.stateHash);
    }
    return out;
  }();
  return game;
}

// Journals `frames` frames of the game (over again from its start when it is shorter).
void journal(bf::JournalWriter& writer, const Recorded& game, size_t& f, size_t frames) {
  static const std::vector<uint64_t> digests(26, 0x5a);
  for (size_t n = 0; n < frames; ++n) {
    for (const bf::Answer& a : game.frames[f % game.frames.size()]) writer.answer(a);
    writer.endFrame(game.hashes[f % game.frames.size()]);
    if (++f % 64 == 0) writer.check(digests);
  }
}

// One frame journaled: its answers, its line, a check line every 64 frames.
// The memory counters come from a first, untimed stretch: what 250,000 more
// frames add after 50,000 (the compressor's own state, held from the start,
// apart), and that state.
void BM_JournalWriterFrame(benchmark::State& st) {
  const Recorded& game = recorded();
  bf::JournalWriter writer;
  writer.openInMemory(7, bf::JournalPlayerKind::Unknown, std::vector<std::string>(26, "variable"));
  size_t f = 0;
  journal(writer, game, f, 50000);
  const double heldBefore = double(writer.bytesHeld()), textBefore = double(writer.textBytes());
  const double answersBefore = double(writer.answerCount());
  journal(writer, game, f, 250000);
  st.counters["answersPerFrame"] = (double(writer.answerCount()) - answersBefore) / 250000;
  st.counters["textBytesPerFrame"] = (double(writer.textBytes()) - textBefore) / 250000;
  st.counters["bytesHeldPerFrame"] = (double(writer.bytesHeld()) - heldBefore) / 250000;
  bf::JournalWriter fresh;
  fresh.openInMemory(7, bf::JournalPlayerKind::Unknown, {});
  st.counters["bytesHeldAtStart"] = double(fresh.bytesHeld());
  for (auto _ : st) journal(writer, game, f, 1);
}
BENCHMARK(BM_JournalWriterFrame)->Unit(benchmark::kNanosecond);

// The deflating alone: the same game's text, a frame's line at a time.
void BM_DeflateFrameLine(benchmark::State& st) {
  const Recorded& game = recorded();
  bf::JournalWriter writer;
  writer.openInMemory(7, bf::JournalPlayerKind::Unknown, {});
  std::vector<std::string> lines;
  // The lines as the writer makes them, taken from a snapshot of it.
  for (size_t f = 0; f < game.frames.size(); ++f) {
    for (const bf::Answer& a : game.frames[f]) writer.answer(a);
    writer.endFrame(game.hashes[f]);
  }
  std::FILE* file = std::tmpfile();
  writer.snapshot(int(game.frames.size()), {})(file);
  std::rewind(file);
  char buffer[1 << 16];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) lines.emplace_back(buffer);
  std::fclose(file);
  bf::DeflatedText text;
  size_t i = 0, bytes = 0;
  for (auto _ : st) {
    text.append(lines[i]);
    bytes += lines[i].size();
    if (++i == lines.size()) i = 0;
  }
  st.counters["textBytesPerLine"] = double(bytes) / double(st.iterations());
}
BENCHMARK(BM_DeflateFrameLine)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
