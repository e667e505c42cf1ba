// A program run beside the game whose standard output is read line by line on
// a thread of its own: the frame loop only takes the lines that have come,
// never waiting. Used to compute a ghost's track ahead, in a process of its
// own, so that a journal that crashes or floods its replay costs only that
// process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bf {

class ChildLines {
 public:
  ChildLines() = default;
  ~ChildLines();  // stops the program (SIGKILL) and the reader
  ChildLines(const ChildLines&) = delete;
  ChildLines& operator=(const ChildLines&) = delete;

  // Starts `program` with `arguments` (no shell), its standard input from
  // /dev/null and its standard error discarded. At most `maxBytes` of output
  // are read (the program is stopped after), and lines longer than
  // `maxLine` end the reading. False with a one-line reason.
  bool start(const std::string& program, const std::vector<std::string>& arguments, size_t maxBytes,
             size_t maxLine, std::string& error);
  // Moves the lines read since the last call to the end of `into` (at most
  // `most` of them); never waits for the program.
  size_t take(std::vector<std::string>& into, size_t most);
  // The output has ended (the program closed it, or a bound was passed) and
  // every line was taken.
  bool finished();
  // Why the reading stopped early ("" when the output ended by itself).
  std::string problem();

 private:
  void read(int fd, size_t maxBytes, size_t maxLine);
  pid_t pid_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
  size_t taken_ = 0;
  bool ended_ = false;
  std::string problem_;
  std::atomic<bool> stop_{false};
  int wakeFd_ = -1;    // written to stop the reader at once
  int wakeRead_ = -1;  // its other end, which the reader watches
};

}  // namespace bf
