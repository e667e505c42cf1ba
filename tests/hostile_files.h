// Files no reader of the game should trust: a FIFO with no writer (reading
// it would wait for ever), a link to an endless device, a folder, and a file
// larger than the reader's cap. Each test makes them in a folder of its own.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace bf::testing {

struct HostileFile {
  const char* what;
  std::string path;
};

// Makes the hostile files in `folder`; the large one is sparse, `largeBytes` long.
inline std::vector<HostileFile> makeHostileFiles(const std::filesystem::path& folder,
                                                 size_t largeBytes) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  std::vector<HostileFile> files;
  const std::string fifo = (folder / "fifo").string();
  ::mkfifo(fifo.c_str(), 0600);
  files.push_back({"a FIFO with no writer", fifo});
  const std::string zero = (folder / "zero").string();
  fs::create_symlink("/dev/zero", zero);
  files.push_back({"a link to /dev/zero", zero});
  const std::string dir = (folder / "dir").string();
  fs::create_directories(dir);
  files.push_back({"a folder", dir});
  const std::string large = (folder / "large").string();
  const int fd = ::open(large.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd >= 0) {
    if (::ftruncate(fd, off_t(largeBytes)) != 0) large.size();
    ::close(fd);
  }
  files.push_back({"a file larger than the cap", large});
  return files;
}

}  // namespace bf::testing
