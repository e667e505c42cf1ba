// --timings: where start-up time goes, and where a shown frame's time goes.
// Off unless enabled; every report goes to stderr.
#pragma once

#include <cstdint>

namespace bf {

void enableTimings(bool on);
bool timingsEnabled();

// Start-up phases. A phase runs from one call to the next; a call with the
// phase already running adds to it (so 25 picture loads make one line). Each
// finished phase prints one line with its length and the time since exec.
void timingPhase(const char* name);
// Ends the start-up report: prints the running phase and "first frame shown".
void timingFirstFrameShown();

// Microseconds of CPU used by the whole process (every thread) so far.
int64_t processCpuMicros();
// Microseconds of a monotonic wall clock.
int64_t wallMicros();

// Per-frame stages of the windowed display, summed over the run and printed
// when the program ends (only while timings are enabled).
enum class FrameStage { Game, Rasterise, Present, Swap, Count };
void addFrameStage(FrameStage stage, int64_t wallUs, int64_t cpuUs);
// Counts a frame the game ended (flip) and a frame shown in the window.
void countFrame();
void countPresent();
// Adds what a shown frame rasterised: screens' worth of pixels and quads drawn.
void addRasterised(double screens, int64_t quads);

}  // namespace bf
