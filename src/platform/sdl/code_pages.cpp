#include "platform/sdl/code_pages.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace bf {

size_t releaseShaderCompilerPages() {
  FILE* maps = std::fopen("/proc/self/maps", "r");
  if (maps == nullptr) return 0;
  struct Range {
    unsigned long start, end;
  };
  std::vector<Range> ranges;
  char line[1024];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    unsigned long start = 0, end = 0;
    char perms[8] = {};
    if (std::sscanf(line, "%lx-%lx %7s", &start, &end, perms) != 3) continue;
    // Only the code segment: read and execute, private, never written. The
    // library's data segments hold relocated pointers and must stay.
    if (std::strcmp(perms, "r-xp") != 0 || std::strstr(line, "/libLLVM") == nullptr) continue;
    ranges.push_back(Range{start, end});
  }
  std::fclose(maps);
  size_t bytes = 0;
  for (const Range& r : ranges) {
    if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0)
      bytes += r.end - r.start;
  }
  return bytes;
}

}  // namespace bf
