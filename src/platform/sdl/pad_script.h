// The script of the test controller (BRICKFALL_TEST_PAD): a file that a test
// appends command lines to while the game runs, read a pump at a time and
// turned into the controller's button and axis changes. Plain C++ and POSIX;
// virtual_pad.h puts the changes on SDL's virtual joystick.
//
// One command a line (spaces or tabs between words; empty lines and lines
// starting with '#' are skipped):
//   press NAME     NAME goes down in one pump and up in the next
//   down NAME      NAME is held...
//   up NAME        ...and let go
//   axis AXIS V    AXIS moves to V, -32768..32767
// NAME: a b x y start back dpup dpdown dpleft dpright
// AXIS: leftx lefty righttrigger (a trigger's raw axis: -32768 let go, 32767 pulled)
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bf {

enum class PadButton : uint8_t { A, B, X, Y, Start, Back, DpadUp, DpadDown, DpadLeft, DpadRight };
enum class PadAxis : uint8_t { LeftX, LeftY, RightTrigger };
constexpr int kPadButtons = 10;
constexpr int kPadAxes = 3;

struct PadCommand {
  enum class Kind : uint8_t { Press, Down, Up, Axis };
  Kind kind = Kind::Press;
  PadButton button = PadButton::A;  // press, down, up
  PadAxis axis = PadAxis::LeftX;    // axis
  int value = 0;                    // axis
  bool operator==(const PadCommand&) const = default;
};

// One line (without its line end) as a command; nullopt for a bad line.
std::optional<PadCommand> parsePadCommand(std::string_view line);

// One change to the controller within a pump: a button to 1 (down) or 0 (up),
// or an axis to a value.
struct PadChange {
  bool isAxis = false;
  int index = 0;  // a PadButton or a PadAxis
  int value = 0;
  bool operator==(const PadChange&) const = default;
};

class PadScript {
 public:
  // The most of the file that is ever read, and the longest line taken.
  static constexpr size_t kMaxBytes = size_t(1) << 20;
  static constexpr size_t kMaxLine = 100;
  // Bad lines warned about one by one; after that, once, that more are skipped silently.
  static constexpr int kMaxLineWarnings = 20;

  PadScript() = default;
  ~PadScript();
  PadScript(const PadScript&) = delete;
  PadScript& operator=(const PadScript&) = delete;

  // Opens the script file, which must be a regular file (no FIFO, no device).
  // Reading starts at its beginning: lines already there are the first commands.
  bool open(const std::string& path, std::string& why);
  // Takes in what was appended to the file since the last look (whole lines
  // only; a line's start waits for its end), up to kMaxBytes from the start.
  void poll();
  // Takes bytes as if appended to the file (poll uses it; tests feed text).
  void feed(std::string_view bytes);
  // The warnings since the last call, each a line to print (bad lines quoted
  // and cut short, the size bound reached, the file got shorter).
  std::vector<std::string> takeWarnings() { return std::exchange(warnings_, {}); }

  // The changes for the next pump: the buttons pressed in the last pump go up,
  // then commands in order until one touches a button or axis changed already
  // in this pump (it waits for the next, so every change is seen as an event).
  std::vector<PadChange> nextPump();
  // Commands waiting for a later pump, and presses to let go.
  bool idle() const { return queue_.empty() && releaseNext_.empty(); }

 private:
  void takeLine(std::string_view line);
  void warn(std::string text);
  int fd_ = -1;
  size_t offset_ = 0;  // bytes of the file taken so far
  bool full_ = false;  // kMaxBytes reached: nothing more is read
  std::string partial_;
  bool overlong_ = false;  // the line being gathered passed kMaxLine
  int lineWarnings_ = 0;
  std::vector<std::string> warnings_;
  std::deque<PadCommand> queue_;
  std::vector<PadButton> releaseNext_;
};

}  // namespace bf
