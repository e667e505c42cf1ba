/*
 * Runs the game as a separate process and lets a test follow it from outside. The pid that
 * startBinary returns is what the other two functions work on. endsWithin reaps the child, so
 * cpuTicks has to be read before that; afterwards there is no /proc entry to read.
 */
#include "binary_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace bf::test {

long cpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command name (which may hold spaces) in parentheses.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  // Skipping the parenthesis and the space after it makes field 3 the first one read; 14 and 15
  // are user and system time in clock ticks.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atol(field.c_str());
    if (i == 15) stime = std::atol(field.c_str());
  }
  return utime + stime;
}

pid_t startBinary(const std::vector<std::string>& args,
                  const std::vector<std::pair<std::string, std::string>>& env,
                  const std::string& output) {
  const pid_t game = fork();
  if (game != 0) return game;
  // Ignored signals and the blocked mask survive exec, so the game would otherwise inherit the
  // test runner's.
  for (int stop : {SIGHUP, SIGINT, SIGTERM}) std::signal(stop, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Set after the two drivers, so a caller's value for either wins.
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  if (!output.empty()) {
    const int file = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
      dup2(file, 1);
      dup2(file, 2);
      close(file);
    }
  }
  std::vector<char*> argv{const_cast<char*>(BRICKFALL_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(BRICKFALL_BINARY, argv.data());
  // Reached only when execv fails; _exit skips the exit handlers copied from the test process.
  _exit(127);
}

bool endsWithin(pid_t game, std::chrono::seconds limit, int& status) {
  const auto start = std::chrono::steady_clock::now();
  pid_t done = 0;
  while ((done = waitpid(game, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() - start < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (done != 0) return true;
  kill(game, SIGKILL);
  // Waits without WNOHANG, so the killed child is reaped before returning.
  waitpid(game, &status, 0);
  return false;
}

}  // namespace bf::test
