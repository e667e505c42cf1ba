/*
 * Spawns a child process with its standard output on a pipe, and a reader thread cuts that output
 * into lines for another thread to collect. start() sets up the pipes, the process and the thread;
 * read() runs on that thread and queues complete lines in lines_, which take() empties from the
 * other side. mutex_ guards lines_, taken_, ended_ and problem_, while pid_ and the wake pipe's
 * ends are set before the thread starts. The destructor joins the reader before it closes the wake
 * pipe and reaps the child.
 */
#include "platform/child_lines.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace bf {

ChildLines::~ChildLines() {
  stop_ = true;
  // The reader may be asleep in poll() with no timeout and would not notice stop_ alone; the byte
  // makes the wake pipe readable, so poll() returns.
  if (wakeFd_ >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = write(wakeFd_, &byte, 1);
  }
  // Until it is reaped below, the program's number stays its own.
  if (pid_ > 0) kill(pid_, SIGKILL);
  if (reader_.joinable()) reader_.join();
  // Both ends of the wake pipe live until the reader is done with them.
  if (wakeFd_ >= 0) close(wakeFd_);
  if (wakeRead_ >= 0) close(wakeRead_);
  if (pid_ > 0) {
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

bool ChildLines::start(const std::string& program, const std::vector<std::string>& arguments,
                       size_t maxBytes, size_t maxLine, std::string& error) {
  int out[2];
  int wake[2];
  if (pipe2(out, O_CLOEXEC) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    return false;
  }
  if (pipe2(wake, O_CLOEXEC) != 0) {
    error = std::string("no pipe: ") + std::strerror(errno);
    close(out[0]), close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child holds its own copy of the write end. If this one stayed open, read() would never see
  // the end of the output.
  close(out[1]);
  // posix_spawn returns the error number instead of setting errno. pid_ goes back to -1 so that
  // the destructor signals and waits for nothing.
  if (spawned != 0) {
    pid_ = -1;
    close(out[0]), close(wake[0]), close(wake[1]);
    error = "cannot start " + program + ": " + std::strerror(spawned);
    return false;
  }
  wakeFd_ = wake[1];
  const int wakeRead = wake[0];
  const int fd = out[0];
  // The reader watches the wake pipe too; it closes the output's end, this
  // object the wake pipe's.
  wakeRead_ = wakeRead;
  reader_ = std::thread([this, fd, maxBytes, maxLine] { read(fd, maxBytes, maxLine); });
  return true;
}

void ChildLines::read(int fd, size_t maxBytes, size_t maxLine) {
  std::string partial;
  size_t total = 0;
  std::string why;
  char buffer[65536];
  for (;;) {
    if (stop_) break;
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      why = std::string("poll: ") + std::strerror(errno);
      break;
    }
    if (fds[1].revents != 0 || stop_) break;
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      why = std::string("read: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    total += size_t(n);
    if (total > maxBytes) {
      why = "its output passed " + std::to_string(maxBytes) + " bytes";
      break;
    }
    std::vector<std::string> complete;
    size_t start = 0;
    // A '\n' completes a line that may have begun in an earlier read: with "x" in partial, the
    // bytes "ab\ncd" give "xab" and leave "cd" for the next round.
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] != '\n') continue;
      partial.append(buffer + start, size_t(i) - start);
      complete.push_back(std::move(partial));
      partial.clear();
      start = size_t(i) + 1;
    }
    partial.append(buffer + start, size_t(n) - start);
    if (partial.size() > maxLine) why = "a line of its output passed " + std::to_string(maxLine) + " bytes";
    if (!complete.empty()) {
      std::lock_guard<std::mutex> lock(mutex_);
      for (std::string& line : complete) lines_.push_back(std::move(line));
    }
    if (!why.empty()) break;
  }
  close(fd);
  // A program that passed a bound stops here (it is reaped when this ends).
  if (!why.empty()) kill(pid_, SIGKILL);
  // Both fields are set under one lock, so a caller that has seen finished() return true gets the
  // final reason from problem().
  std::lock_guard<std::mutex> lock(mutex_);
  problem_ = why;
  ended_ = true;
}

size_t ChildLines::take(std::vector<std::string>& into, size_t most) {
  std::lock_guard<std::mutex> lock(mutex_);
  const size_t count = std::min(most, lines_.size() - taken_);
  for (size_t i = 0; i < count; ++i) into.push_back(std::move(lines_[taken_ + i]));
  taken_ += count;
  // Taken lines stay in front as moved-from strings until the queue is drained: with 10 lines and
  // `most` 4, taken_ goes 4, 8, 10 and then back to 0.
  if (taken_ == lines_.size()) {
    lines_.clear();
    taken_ = 0;
  }
  return count;
}

bool ChildLines::finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_ && taken_ == lines_.size();
}

std::string ChildLines::problem() {
  std::lock_guard<std::mutex> lock(mutex_);
  return problem_;
}


}  // namespace bf
