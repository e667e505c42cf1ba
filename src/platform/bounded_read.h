// Reading a file that came from outside without letting it hang or flood the
// game: it is opened without blocking and without becoming our terminal,
// anything but a regular file (a folder, a FIFO, a device, a socket) is
// refused at once, and the bytes read are capped while they are read, so a
// file that grows (or a link to /dev/zero) costs at most the cap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace bf {

// Opens `path` for reading when it is a regular file. Returns the descriptor
// (blocking reads, close-on-exec), or -1 with `why` set to a short reason:
// "a folder, not a file", "a FIFO (named pipe), not a file", the system's word...
int openRegularFile(const std::string& path, std::string& why);

// The whole regular file at `path` when it holds at most `cap` bytes. False
// with `why` set when it cannot be opened, is no regular file or is larger.
bool readFileBounded(const std::string& path, size_t cap, std::string& out, std::string& why);
bool readFileBounded(const std::string& path, size_t cap, std::vector<char>& out,
                     std::string& why);

// Hands out the lines of a regular file one at a time, with the file's size
// and each line's length capped as they are read. Memory is one buffer of
// the longest line allowed, whatever the file holds.
class LineReader {
 public:
  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // False with `why` set when the file cannot be read (as openRegularFile).
  bool open(const std::string& path, size_t maxFileBytes, std::string& why);
  // Reads from memory instead (tests, fuzzing); the same caps apply.
  void openText(std::string_view text, size_t maxFileBytes);

  enum class Result { Line, End, CutShort, LineTooLong, FileTooLarge, ReadError };
  // The next line without its line end. `maxLine` bounds this line's length.
  // CutShort: the last bytes of the file have no line end.
  Result next(std::string_view& line, size_t maxLine);
  // Bytes handed out so far (lines and their ends).
  size_t consumed() const { return consumed_; }

 private:
  bool fill();
  int fd_ = -1;
  std::string_view memory_;
  bool fromMemory_ = false;
  std::vector<char> buffer_;
  size_t begin_ = 0, end_ = 0;
  size_t read_ = 0, maxFileBytes_ = 0, consumed_ = 0;
  bool eof_ = false, error_ = false, tooLarge_ = false;
};

}  // namespace bf
