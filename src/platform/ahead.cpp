/*
 * Walks a folder tree and gathers the files with matching endings into one sorted list.
 */
#include "platform/ahead.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace bf {

namespace {

bool endsWith(const std::string& name, const std::string& ending) {
  // Keeps the unsigned subtraction below from wrapping.
  if (name.size() < ending.size()) return false;
  for (size_t i = 0; i < ending.size(); ++i) {
    // tolower is undefined for negative values, which a plain char may hold.
    const auto a = static_cast<unsigned char>(name[name.size() - ending.size() + i]);
    const auto b = static_cast<unsigned char>(ending[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

}  // namespace

std::vector<std::string> filesUnder(const std::string& folder, const std::vector<std::string>& endings) {
  namespace fs = std::filesystem;
  std::vector<std::string> paths;
  std::error_code ec;
  // A missing folder gives an empty list; a failed step ends the walk with the paths found so far.
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    for (const std::string& ending : endings) {
      if (endsWith(relative, ending)) {
        paths.push_back(folder + "/" + relative);
        // A file matching two endings is listed once.
        break;
      }
    }
  }
  // Directory iteration comes in no specified order.
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace bf
