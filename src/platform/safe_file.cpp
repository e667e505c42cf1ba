#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/outside_text.h"

namespace bf {

namespace {

// A temporary file older than this was left by a save that never finished.
constexpr time_t kStaleSeconds = 60;

bool fail(std::string* error, const std::string& path, const std::string& what) {
  if (error != nullptr) *error = shownText(path, kPathShownMax) + ": " + what;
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

// True for the names mkostemp gives our temporary files: "." + name + "." and six letters or digits.
bool isOurTemporary(const char* entry, const std::string& name) {
  const size_t length = std::strlen(entry);
  if (length != name.size() + 8 || entry[0] != '.' || name.compare(0, name.size(), entry + 1, name.size()) != 0 ||
      entry[name.size() + 1] != '.')
    return false;
  for (size_t i = name.size() + 2; i < length; ++i)
    if (!std::isalnum(static_cast<unsigned char>(entry[i]))) return false;
  return true;
}

// Removes temporary files of ours for `name` that a killed save left behind:
// regular files of this user, untouched for more than kStaleSeconds.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const time_t now = std::time(nullptr);
  const int fd = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    if (!isOurTemporary(entry->d_name, name)) continue;
    struct stat info {};
    if (::fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
    if (now - info.st_mtime > kStaleSeconds) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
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
  removeStaleTemporaries(folder, name);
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
