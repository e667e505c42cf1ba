/*
 * Turns a growing text file into controller changes, a pump at a time. Polling reads the newly
 * appended bytes and feeds them through a line gatherer, which holds an unfinished line until its
 * newline comes; a finished line is parsed and queued, or dropped with a warning. The pump side
 * then drains the queue in order, and holds a command back when its button or axis has already
 * changed in that pump. Reading and pumping meet only at the queue, so commands may pile up across
 * many pumps.
 */
#include "platform/sdl/pad_script.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "platform/bounded_read.h"
#include "platform/outside_text.h"

namespace bf {

namespace {

// The order must match PadButton, because a name's position is cast straight to the enum: "start"
// is found at 4, which is PadButton::Start. The axis names follow PadAxis in the same way.
constexpr std::array<std::string_view, kPadButtons> kButtonNames = {
    "a", "b", "x", "y", "start", "back", "dpup", "dpdown", "dpleft", "dpright"};
constexpr std::array<std::string_view, kPadAxes> kAxisNames = {"leftx", "lefty", "righttrigger"};

// Counting '\r' as a blank lets lines ending in "\r\n" parse like the others.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The line's words, at most `max` + 1 (one more tells that there were too many).
std::vector<std::string_view> words(std::string_view line, size_t max) {
  // The words are views into the caller's line, so they must not outlive it.
  std::vector<std::string_view> out;
  size_t i = 0;
  while (out.size() <= max) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i == line.size()) break;
    const size_t start = i;
    while (i < line.size() && !isBlank(line[i])) ++i;
    out.push_back(line.substr(start, i - start));
  }
  return out;
}

template <size_t N>
std::optional<int> indexOf(const std::array<std::string_view, N>& names, std::string_view word) {
  const auto found = std::find(names.begin(), names.end(), word);
  if (found == names.end()) return std::nullopt;
  return int(found - names.begin());
}

// A whole decimal number in -32768..32767: an optional '-' and digits, nothing else.
std::optional<int> axisValue(std::string_view word) {
  const bool negative = !word.empty() && word.front() == '-';
  const std::string_view digits = negative ? word.substr(1) : word;
  // Six digits at most keep the value within an int, so the result of from_chars needs no check.
  // Leading zeros count too: "000005" passes, "0000005" does not.
  if (digits.empty() || digits.size() > 6 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (negative) value = -value;
  // Checked after the sign is applied, since the range is lopsided: "-32768" is taken, "32768" is
  // refused.
  if (value < -32768 || value > 32767) return std::nullopt;
  return value;
}

// One number for each control, buttons first: buttons are 0 to 9 and axes 10 to 12, so
// righttrigger is 10 + 2 = 12. nextPump indexes its table of changed controls with it.
int controlOf(const PadCommand& c) {
  return c.kind == PadCommand::Kind::Axis ? kPadButtons + int(c.axis) : int(c.button);
}

}  // namespace

std::optional<PadCommand> parsePadCommand(std::string_view line) {
  // Asking for three words yields up to four, so "axis leftx 5 6" is seen to have one too many and
  // is refused.
  const std::vector<std::string_view> w = words(line, 3);
  if (w.empty()) return std::nullopt;
  PadCommand command;
  if (w[0] == "axis") {
    if (w.size() != 3) return std::nullopt;
    const std::optional<int> axis = indexOf(kAxisNames, w[1]);
    const std::optional<int> value = axisValue(w[2]);
    if (!axis || !value) return std::nullopt;
    command.kind = PadCommand::Kind::Axis;
    command.axis = PadAxis(*axis);
    command.value = *value;
    return command;
  }
  if (w[0] == "press")
    command.kind = PadCommand::Kind::Press;
  else if (w[0] == "down")
    command.kind = PadCommand::Kind::Down;
  else if (w[0] == "up")
    command.kind = PadCommand::Kind::Up;
  else
    return std::nullopt;
  if (w.size() != 2) return std::nullopt;
  const std::optional<int> button = indexOf(kButtonNames, w[1]);
  if (!button) return std::nullopt;
  command.button = PadButton(*button);
  return command;
}

PadScript::~PadScript() {
  if (fd_ >= 0) ::close(fd_);
}

bool PadScript::open(const std::string& path, std::string& why) {
  const int fd = openRegularFile(path, why);
  if (fd < 0) return false;
  // The old file is closed only once the new one is open, so a failed open leaves the current
  // script running. Commands already queued stay queued.
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  offset_ = 0;
  full_ = false;
  partial_.clear();
  overlong_ = false;
  return true;
}

void PadScript::poll() {
  if (fd_ < 0 || full_) return;
  struct stat st {};
  if (fstat(fd_, &st) != 0) return;
  const size_t size = size_t(std::max<off_t>(st.st_size, 0));
  if (size < offset_) {
    // Rewritten rather than appended to: what it held is gone, and so is the
    // line that was being gathered. Commands are read from here on.
    warn("the file got shorter; only lines appended from here on are read");
    offset_ = size;
    partial_.clear();
    overlong_ = false;
    return;
  }
  const size_t end = std::min(size, kMaxBytes);
  char buffer[16384];
  while (offset_ < end) {
    const ssize_t got = ::pread(fd_, buffer, std::min(sizeof buffer, end - offset_), off_t(offset_));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file shrank after fstat. An error stops here too; offset_ still marks what
    // was taken, so the next poll goes on from there.
    if (got <= 0) return;
    offset_ += size_t(got);
    feed(std::string_view(buffer, size_t(got)));
  }
  // A file of exactly kMaxBytes is read whole and still watched; one byte more ends the reading
  // until another open.
  if (size > kMaxBytes) {
    full_ = true;
    warn("the file is larger than 1 MB; nothing past its first 1 MB is read");
  }
}

void PadScript::feed(std::string_view bytes) {
  while (!bytes.empty()) {
    const size_t lineEnd = bytes.find('\n');
    const std::string_view piece = bytes.substr(0, lineEnd);
    // Only the start of an overlong line is kept, for its warning.
    if (!overlong_) {
      // partial_ never exceeds kMaxLine, so this cannot wrap below zero. With 98 characters held
      // and 5 arriving, room is 2: two are kept and the line is marked overlong.
      const size_t room = kMaxLine - partial_.size();
      partial_.append(piece.substr(0, room));
      if (piece.size() > room) overlong_ = true;
    }
    if (lineEnd == std::string_view::npos) return;
    if (overlong_)
      warn("skipped a line longer than " + std::to_string(kMaxLine) +
           " characters: " + quotedText(partial_));
    else
      takeLine(partial_);
    partial_.clear();
    overlong_ = false;
    bytes.remove_prefix(lineEnd + 1);
  }
}

void PadScript::takeLine(std::string_view line) {
  // Only the first word is needed here, so an indented '#' also starts a comment.
  const std::vector<std::string_view> w = words(line, 0);
  if (w.empty() || w[0].front() == '#') return;
  if (const std::optional<PadCommand> command = parsePadCommand(line)) {
    queue_.push_back(*command);
    return;
  }
  if (lineWarnings_ < kMaxLineWarnings) {
    warn("skipped a line that is no command: " + quotedText(line) +
         " (press|down|up a|b|x|y|start|back|dpup|dpdown|dpleft|dpright, "
         "or axis leftx|lefty|righttrigger -32768..32767)");
  } else if (lineWarnings_ == kMaxLineWarnings) {
    warn("more lines that are no command; they are skipped without a word");
  }
  ++lineWarnings_;
}

void PadScript::warn(std::string text) { warnings_.push_back(std::move(text)); }

std::vector<PadChange> PadScript::nextPump() {
  std::vector<PadChange> changes;
  bool changed[kPadButtons + kPadAxes] = {};
  // Releases go first and mark their buttons as changed, so a press is seen down for one pump and
  // up in the next. Two "press a" lines take four pumps: down, up, down, up.
  for (const PadButton b : releaseNext_) {
    changes.push_back({false, int(b), 0});
    changed[int(b)] = true;
  }
  // Must be emptied before the loop below, which fills it with the presses to release in the next
  // pump.
  releaseNext_.clear();
  while (!queue_.empty()) {
    const PadCommand c = queue_.front();
    const int control = controlOf(c);
    // The same button or axis twice in one pump would show only its last state.
    if (changed[control]) break;
    changed[control] = true;
    // Popped only after the check above, so a command that has to wait stays at the front and
    // everything behind it waits too, which keeps the script's order.
    queue_.pop_front();
    switch (c.kind) {
      case PadCommand::Kind::Press:
        changes.push_back({false, int(c.button), 1});
        releaseNext_.push_back(c.button);
        break;
      case PadCommand::Kind::Down: changes.push_back({false, int(c.button), 1}); break;
      case PadCommand::Kind::Up: changes.push_back({false, int(c.button), 0}); break;
      case PadCommand::Kind::Axis: changes.push_back({true, int(c.axis), c.value}); break;
    }
  }
  return changes;
}

}  // namespace bf
