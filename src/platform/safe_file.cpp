#include "platform/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace bf {

namespace {

bool fail(std::string* error, const std::string& path, const std::string& what) {
  if (error != nullptr) *error = path + ": " + what;
  return false;
}

std::string lastError() { return std::strerror(errno); }

// Where the content really goes: the path itself, or the regular file a
// symbolic link leads to. Empty (with `why` set) when the target must not be
// replaced. `mode` gets the permissions to give the new file.
std::string resolveTarget(const std::string& path, mode_t& mode, std::string& why) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0) {
    if (errno != ENOENT) {
      why = lastError();
      return {};
    }
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
    return path;
  }
  if (S_ISREG(link.st_mode)) {
    mode = link.st_mode & 07777;
    return path;
  }
  if (!S_ISLNK(link.st_mode)) {
    why = "not a regular file";
    return {};
  }
  struct stat target {};
  char resolved[PATH_MAX];
  if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode) ||
      ::realpath(path.c_str(), resolved) == nullptr) {
    why = "a link that does not lead to a regular file";
    return {};
  }
  mode = target.st_mode & 07777;
  return resolved;
}

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here loses nothing already written.
void syncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

bool writeFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string* error) {
  if (path.empty()) return fail(error, path, "no file name");
  mode_t mode = 0644;
  std::string why;
  const std::string target = resolveTarget(path, mode, why);
  if (target.empty()) return fail(error, path, why);

  const std::string folder = folderOf(target);
  const auto slash = target.rfind('/');
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = (folder == "/" ? "" : folder) + "/." + name + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return fail(error, path, "cannot create a file beside it: " + lastError());

  std::FILE* file = ::fdopen(fd, "wb");
  if (file == nullptr) {
    why = lastError();
    ::close(fd);
    ::unlink(temp.c_str());
    return fail(error, path, why);
  }
  bool ok = ::fchmod(fd, mode) == 0;
  if (!ok) why = lastError();
  if (ok && !write(file)) {
    ok = false;
    why = std::ferror(file) ? lastError() : "the content could not be made";
  }
  if (ok && (std::fflush(file) != 0 || std::ferror(file))) ok = false, why = lastError();
  if (ok && ::fsync(fd) != 0) ok = false, why = lastError();
  if (std::fclose(file) != 0 && ok) ok = false, why = lastError();
  if (ok && ::rename(temp.c_str(), target.c_str()) != 0) ok = false, why = lastError();
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(error, path, why);
  }
  syncFolder(folder);
  return true;
}

bool writeFileSafely(const std::string& path, std::string_view content, std::string* error) {
  return writeFileSafely(
      path,
      [content](std::FILE* file) {
        return std::fwrite(content.data(), 1, content.size(), file) == content.size();
      },
      error);
}

}  // namespace bf
