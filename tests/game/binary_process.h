// Running the brickfall binary as a separate process, for tests that send it
// signals or watch how long it keeps running.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bf::test {

// User plus system time of a process so far, in clock ticks; 0 when unknown.
long cpuTicks(pid_t pid);

// Starts the binary with `args` (after the program name) as a person starts
// it: whatever this test runner ignores or blocks (a harness under nohup
// ignores SIGHUP), the stop signals act; offscreen video, no sound device.
// `env` is set on top; with `output`, stdout and stderr go to that file.
pid_t startBinary(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env = {},
                  const std::string& output = "");

// Waits up to `limit` for `game` to end, with its status; one that has not is
// killed, and false returned.
bool endsWithin(pid_t game, std::chrono::seconds limit, int& status);

}  // namespace bf::test
