#include "platform/bounded_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace bf {

namespace {

constexpr size_t kChunk = 64 * 1024;

std::string kindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a file";
  if (S_ISFIFO(mode)) return "a FIFO (named pipe), not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a file";
  if (S_ISSOCK(mode)) return "a socket, not a file";
  return "not a regular file";
}

// Reads until the end, `cap` bytes or an error; false on an error or when the
// file holds more than `cap` bytes (one byte past the cap is asked for, never more).
template <class Bytes>
bool readAll(int fd, size_t cap, size_t sizeHint, Bytes& out, std::string& why) {
  out.clear();
  out.reserve(std::min(sizeHint, cap) + 1);
  char chunk[kChunk];
  for (;;) {
    const size_t room = cap + 1 - out.size();
    const ssize_t got = ::read(fd, chunk, std::min(room, sizeof chunk));
    if (got < 0) {
      if (errno == EINTR) continue;
      why = std::strerror(errno);
      return false;
    }
    if (got == 0) return true;
    out.insert(out.end(), chunk, chunk + got);
    if (out.size() > cap) {
      why = "larger than " + std::to_string(cap) + " bytes";
      out.clear();
      return false;
    }
  }
}

template <class Bytes>
bool readBounded(const std::string& path, size_t cap, Bytes& out, std::string& why) {
  out.clear();
  const int fd = openRegularFile(path, why);
  if (fd < 0) return false;
  struct stat info {};
  size_t hint = 0;
  if (::fstat(fd, &info) == 0) {
    if (info.st_size > 0 && size_t(info.st_size) > cap) {
      ::close(fd);
      why = "larger than " + std::to_string(cap) + " bytes";
      return false;
    }
    hint = size_t(std::max<off_t>(info.st_size, 0));
  }
  const bool ok = readAll(fd, cap, hint, out, why);
  ::close(fd);
  return ok;
}

}  // namespace

int openRegularFile(const std::string& path, std::string& why) {
  // O_NONBLOCK: opening a FIFO with no writer would wait for one; a regular
  // file reads the same either way, and the flag is taken off again below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    why = std::strerror(errno);
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(info.st_mode)) {
    why = kindOf(info.st_mode);
    ::close(fd);
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

bool readFileBounded(const std::string& path, size_t cap, std::string& out, std::string& why) {
  return readBounded(path, cap, out, why);
}

bool readFileBounded(const std::string& path, size_t cap, std::vector<char>& out,
                     std::string& why) {
  return readBounded(path, cap, out, why);
}

// LineReader -------------------------------------------------------------------

LineReader::~LineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool LineReader::open(const std::string& path, size_t maxFileBytes, std::string& why) {
  fd_ = openRegularFile(path, why);
  maxFileBytes_ = maxFileBytes;
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) == 0 && info.st_size > 0 && size_t(info.st_size) > maxFileBytes) {
    why = "larger than " + std::to_string(maxFileBytes) + " bytes";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

void LineReader::openText(std::string_view text, size_t maxFileBytes) {
  memory_ = text;
  fromMemory_ = true;
  maxFileBytes_ = maxFileBytes;
}

// Moves what is left to the front and reads more after it; false when nothing
// more came (end of file, an error, or the file's cap reached).
bool LineReader::fill() {
  if (eof_ || error_ || tooLarge_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == buffer_.size()) return false;
  // One byte past the file's cap is asked for, so a larger file is told apart.
  const size_t allowed = maxFileBytes_ + 1 - read_;
  const size_t want = std::min(buffer_.size() - end_, allowed);
  ssize_t n;
  do n = ::read(fd_, buffer_.data() + end_, want);
  while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = true;
    return false;
  }
  const size_t got = size_t(n);
  if (got == 0) {
    eof_ = true;
    return false;
  }
  read_ += got;
  end_ += got;
  if (read_ > maxFileBytes_) tooLarge_ = true;
  return true;
}

LineReader::Result LineReader::next(std::string_view& line, size_t maxLine) {
  if (fromMemory_) {
    // Text already in memory is handed out in place, with the same caps.
    if (consumed_ >= memory_.size()) return Result::End;
    const std::string_view rest = memory_.substr(consumed_);
    const size_t end = rest.find('\n');
    const size_t length = end == std::string_view::npos ? rest.size() : end;
    if (length > maxLine) return Result::LineTooLong;
    if (consumed_ + length + 1 > maxFileBytes_ && (end != std::string_view::npos || consumed_ + length > maxFileBytes_))
      return Result::FileTooLarge;
    if (end == std::string_view::npos) return Result::CutShort;
    line = rest.substr(0, length);
    consumed_ += length + 1;
    return Result::Line;
  }
  // Room for the longest line, its end, and a read's worth beyond it.
  const size_t wanted = std::max(maxLine + 1, kChunk);
  if (buffer_.size() < wanted) buffer_.resize(wanted);
  size_t searched = begin_;
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const void* found = std::memchr(buffer_.data() + searched, '\n', end_ - searched);
    if (found != nullptr) {
      const size_t length = size_t(static_cast<const char*>(found) - start);
      if (tooLarge_ && read_ - (end_ - begin_) + length + 1 > maxFileBytes_)
        return Result::FileTooLarge;
      if (length > maxLine) return Result::LineTooLong;
      line = std::string_view(start, length);
      begin_ += length + 1;
      consumed_ += length + 1;
      return Result::Line;
    }
    if (end_ - begin_ > maxLine) return Result::LineTooLong;
    searched = end_;
    const size_t before = begin_;
    if (!fill()) {
      if (tooLarge_) return Result::FileTooLarge;
      if (error_) return Result::ReadError;
      if (end_ > begin_) return Result::CutShort;
      return Result::End;
    }
    searched -= before - begin_;
  }
}

}  // namespace bf
