// Writing an output file without ever leaving it half-written: the content
// goes to a temporary file beside the target, is flushed to the disk, and only
// then renamed over the target. Every file the game writes goes through here
// (screenshots, state dumps, and any later journal, score or settings file).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace bf {

// What writes a file's content into an open file; false when it could not.
using FileContent = std::function<bool(std::FILE*)>;

// Calls `write` with a temporary file opened for writing in the target's
// folder; when it returns true and everything reached the disk, the temporary
// file replaces `path`. The target is only ever replaced when it is a regular
// file or absent (a symbolic link is followed to its regular file); any
// failure leaves what was there untouched and removes the temporary file.
// Temporary files of ours for the same target older than a minute (a save
// killed half-way) are removed first.
// On failure returns false and, when `error` is given, sets it to a short
// reason ("<path>: <what went wrong>").
bool writeFileSafely(const std::string& path, const FileContent& write,
                     std::string* error = nullptr);

// The same for content already in memory.
bool writeFileSafely(const std::string& path, std::string_view content,
                     std::string* error = nullptr);

}  // namespace bf
