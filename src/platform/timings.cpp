/*
 * Measures start-up as a chain of named phases, then sums the cost of the frames that follow, in
 * one record shared by the whole process. enableTimings(true) comes first and fixes the moment of
 * exec; timingPhase then closes one phase as it opens the next, until timingFirstFrameShown ends
 * start-up. From there the frame counters begin to add, and calls made earlier are dropped. The
 * summary is printed when the record is destroyed at normal program exit. The record has no lock,
 * so calls must not overlap between threads.
 */
#include "platform/timings.h"

#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace bf {
namespace {

// Widened before multiplying so the seconds cannot overflow; nanoseconds are cut, not rounded: 2 s
// and 345678999 ns give 2345678.
int64_t micros(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return int64_t(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

// When the process was started, on the boot-time clock; -1 when unknown. A
// launcher that wrote the wall-clock moment of its exec into
// BRICKFALL_LAUNCH_NS (nanoseconds since the epoch, as `date +%s%N` prints)
// gives it to the microsecond; else /proc has it in clock ticks, which floors
// it to 1/CLK_TCK s (10 ms) and so can add up to that much to every figure.
int64_t execMicros() {
  if (const char* launch = std::getenv("BRICKFALL_LAUNCH_NS")) {
    char* end = nullptr;
    const long long ns = std::strtoll(launch, &end, 10);
    if (end != launch && *end == '\0' && ns > 0) {
      // The wall clock only gives an age, which is then taken off the boot-time clock: a launch
      // 250000 us ago returns that clock less 250000. An age below zero or of a minute and more,
      // as from a stale variable or a clock set back, falls through to /proc.
      const int64_t ago = micros(CLOCK_REALTIME) - ns / 1000;
      if (ago >= 0 && ago < 60 * 1000000LL) return micros(CLOCK_BOOTTIME) - ago;
    }
  }
  FILE* f = std::fopen("/proc/self/stat", "r");
  if (f == nullptr) return -1;
  char buffer[1024] = {};
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = '\0';
  // Field 22 (starttime); the command name (field 2) may hold spaces, so count after its ')'.
  const char* p = std::strrchr(buffer, ')');
  if (p == nullptr) return -1;
  // p starts on the ')' that ends field 2, and each space opens the next field. The loop's last
  // step moves p past the space, onto the first digit of field 22.
  int field = 2;
  for (; *p != '\0' && field < 22; ++p)
    if (*p == ' ') ++field;
  const long ticks = sysconf(_SC_CLK_TCK);
  if (*p == '\0' || ticks <= 0) return -1;
  // With 100 ticks a second, 12345 ticks become 123450000 us.
  return int64_t(std::strtoull(p, nullptr, 10)) * 1000000 / ticks;
}

struct StageSum {
  int64_t wallUs = 0, cpuUs = 0;
};

struct Timings {
  bool on = false;
  int64_t exec = -1;  // boot-time clock
  int64_t phaseStart = 0;
  std::string phase;
  bool startUpDone = false;
  StageSum stages[int(FrameStage::Count)];
  int64_t frames = 0, presented = 0;
  double rasterisedScreens = 0;
  int64_t rasterisedQuads = 0;
  int64_t runStartWall = 0, runStartCpu = 0;

  double sinceExecMs() const {
    return exec < 0 ? -1.0 : double(micros(CLOCK_BOOTTIME) - exec) / 1000.0;
  }
  // Leaves phaseStart as it is; timingPhase relies on it being nonzero once a phase has run.
  void endPhase() {
    if (phase.empty()) return;
    const int64_t now = micros(CLOCK_MONOTONIC);
    std::fprintf(stderr, "brickfall: timings: %-28s %7.1f ms   (%6.1f ms since exec)\n",
                 phase.c_str(), double(now - phaseStart) / 1000.0, sinceExecMs());
    phase.clear();
  }
  // Runs during static destruction. If start-up never finished, the phase still open is printed
  // first, so the report shows how far the program came.
  ~Timings() {
    if (on && !startUpDone) {
      endPhase();
      std::fprintf(stderr, "brickfall: timings: %-28s %7.1f ms since exec\n", "ended before a frame",
                   sinceExecMs());
    }
    // Also keeps the divisions by frames below from dividing by zero.
    if (!on || frames == 0) return;
    const double wall = double(wallMicros() - runStartWall) / 1000.0;
    // Covers every thread, so the share of one core can pass 100%: 150 ms of CPU in 100 ms prints
    // 150.0%.
    const double cpu = double(processCpuMicros() - runStartCpu) / 1000.0;
    std::fprintf(stderr,
                 "brickfall: timings: %" PRId64 " frames in %.0f ms, %" PRId64
                 " shown in the window; %.0f ms of CPU (%.2f ms a frame, %.1f%% of one core)\n",
                 frames, wall, presented, cpu, cpu / double(frames), wall > 0 ? 100.0 * cpu / wall : 0.0);
    // One name per FrameStage, in the enum's order; a stage added before Count needs its name
    // here.
    static const char* const names[] = {"game and drawing calls", "rasterise", "present (scale)",
                                        "swap"};
    for (int i = 0; i < int(FrameStage::Count); ++i) {
      // The game's stage happens every frame, the others once per frame shown.
      const int64_t per = i == 0 ? frames : presented;
      if (per == 0) continue;
      std::fprintf(stderr, "brickfall: timings:   %-24s %8.3f ms wall %8.3f ms CPU a %s\n",
                   names[i], double(stages[i].wallUs) / 1000.0 / double(per),
                   double(stages[i].cpuUs) / 1000.0 / double(per),
                   i == 0 ? "frame" : "frame shown");
    }
    if (presented > 0)
      std::fprintf(stderr,
                   "brickfall: timings:   rasterised %.1f%% of the screen and %.0f quads a frame shown\n",
                   100.0 * rasterisedScreens / double(presented),
                   double(rasterisedQuads) / double(presented));
  }
};

Timings& timings() {
  static Timings t;
  return t;
}

}  // namespace

int64_t processCpuMicros() { return micros(CLOCK_PROCESS_CPUTIME_ID); }
int64_t wallMicros() { return micros(CLOCK_MONOTONIC); }

void enableTimings(bool on) {
  Timings& t = timings();
  t.on = on;
  // Turning timings on again keeps the exec moment already found.
  if (on && t.exec < 0) t.exec = execMicros();
}

bool timingsEnabled() { return timings().on; }

void timingPhase(const char* name) {
  Timings& t = timings();
  if (!t.on || t.startUpDone || t.phase == name) return;
  if (t.phase.empty() && t.phaseStart == 0) {
    // The first phase: the time before main ran.
    std::fprintf(stderr, "brickfall: timings: %-28s %7.1f ms\n", "exec to main", t.sinceExecMs());
  }
  t.endPhase();
  t.phase = name;
  t.phaseStart = micros(CLOCK_MONOTONIC);
}

void timingFirstFrameShown() {
  Timings& t = timings();
  if (!t.on || t.startUpDone) return;
  t.endPhase();
  t.startUpDone = true;
  std::fprintf(stderr, "brickfall: timings: %-28s %7.1f ms since exec\n", "first frame shown",
               t.sinceExecMs());
  // Taken after the start-up report, so the run's averages leave start-up out.
  t.runStartWall = wallMicros();
  t.runStartCpu = processCpuMicros();
}

void addFrameStage(FrameStage stage, int64_t wallUs, int64_t cpuUs) {
  // startUpDone is set only while timings are on, so this one test also covers a run without them.
  if (!timings().startUpDone) return;
  StageSum& s = timings().stages[int(stage)];
  s.wallUs += wallUs;
  s.cpuUs += cpuUs;
}

void countFrame() {
  if (timings().startUpDone) timings().frames += 1;
}

void countPresent() {
  if (timings().startUpDone) timings().presented += 1;
}

void addRasterised(double screens, int64_t quads) {
  if (!timings().startUpDone) return;
  // Screens may be fractions: 1.5 summed over 3 shown frames prints as 50.0% of the screen.
  timings().rasterisedScreens += screens;
  timings().rasterisedQuads += quads;
}

}  // namespace bf
