// The test controller's script: lines to commands, commands to the changes of
// each pump, and the script file read as it grows, bounded, and refused when
// it is no regular file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "hostile_files.h"
#include "platform/sdl/pad_script.h"

namespace bf {
namespace {

namespace fs = std::filesystem;
using Kind = PadCommand::Kind;

// A button command has no use for the axis and value fields, so they get fixed fillers, just as
// axis() below fills its button with A.
PadCommand button(Kind kind, PadButton b) { return {kind, b, PadAxis::LeftX, 0}; }
PadCommand axis(PadAxis a, int value) { return {Kind::Axis, PadButton::A, a, value}; }

TEST(PadScriptTest, LinesBecomeCommands) {
  struct Case {
    const char* line;
    PadCommand expected;
  };
  // Both ends of the axis range, -32768 and 32767, are accepted and -0 reads as 0. Blanks around
  // the words, a tab between them and a trailing carriage return, as in files with CRLF line ends,
  // make no difference.
  const Case cases[] = {
      {"press a", button(Kind::Press, PadButton::A)},
      {"press b", button(Kind::Press, PadButton::B)},
      {"press x", button(Kind::Press, PadButton::X)},
      {"press y", button(Kind::Press, PadButton::Y)},
      {"press start", button(Kind::Press, PadButton::Start)},
      {"press back", button(Kind::Press, PadButton::Back)},
      {"down dpup", button(Kind::Down, PadButton::DpadUp)},
      {"down dpdown", button(Kind::Down, PadButton::DpadDown)},
      {"up dpleft", button(Kind::Up, PadButton::DpadLeft)},
      {"up dpright", button(Kind::Up, PadButton::DpadRight)},
      {"axis leftx -32768", axis(PadAxis::LeftX, -32768)},
      {"axis lefty 32767", axis(PadAxis::LeftY, 32767)},
      {"axis righttrigger 0", axis(PadAxis::RightTrigger, 0)},
      {"axis leftx -0", axis(PadAxis::LeftX, 0)},
      {"  press\ta  ", button(Kind::Press, PadButton::A)},
      {"axis leftx 120\r", axis(PadAxis::LeftX, 120)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::optional<PadCommand> got = parsePadCommand(c.line);
    // Stops the test before the optional is dereferenced; reading an empty one would be undefined.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.expected);
  }
}

TEST(PadScriptTest, BadLinesAreRefused) {
  // Mostly near misses of good lines: a wrong case, a missing or extra word, and one step past
  // either end of the range. The twenty-digit number fits no 64-bit integer, so it must be refused
  // rather than wrapped or clamped.
  for (const char* line :
       {"", "   ", "press", "press z", "press A", "Press a", "press a b", "presss a", "hold a",
        "pressa", "axis", "axis leftx", "axis leftx 32768", "axis leftx -32769", "axis leftx 1.5",
        "axis leftx +5", "axis leftx 12x", "axis leftx -", "axis leftx --5", "axis leftx 5 6",
        "axis rightx 5", "axis a 5", "axis leftx 99999999999999999999", "down", "up a a"}) {
    SCOPED_TRACE(std::string("'") + line + "'");
    EXPECT_FALSE(parsePadCommand(line).has_value());
  }
}

}  // namespace

// Failures show the changes as words.
void PrintTo(const PadChange& c, std::ostream* os) {
  *os << (c.isAxis ? "axis " : "button ") << c.index << "=" << c.value;
}

namespace {

// Shorthands for the expected changes.
PadChange btn(PadButton b, int value) { return {false, int(b), value}; }
PadChange ax(PadAxis a, int value) { return {true, int(a), value}; }

// Every button or axis changes at most once a pump, so SDL sees each state as
// an event; a press is let go in the pump after.
TEST(PadScriptTest, CommandsAreSpreadOverPumpsSoEveryChangeIsSeen) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<std::vector<PadChange>> pumps;
  };
  // Each inner list is what one nextPump() returns, in order. A release owed from the pump before
  // comes ahead of new commands: B goes up before dpright does. In the waiting case leftx has
  // already changed in pump 1, so its second value moves to pump 2 and holds "press a" back with
  // it, although A itself is free.
  const Case cases[] = {
      {"a press goes up in the next pump", "press a\n",
       {{btn(PadButton::A, 1)}, {btn(PadButton::A, 0)}, {}}},
      {"a second press of the button waits for the first to end", "press a\npress a\n",
       {{btn(PadButton::A, 1)}, {btn(PadButton::A, 0)}, {btn(PadButton::A, 1)},
        {btn(PadButton::A, 0)}, {}}},
      {"different controls change together, in order",
       "down dpright\naxis leftx 100\npress b\nup dpright\n",
       {{btn(PadButton::DpadRight, 1), ax(PadAxis::LeftX, 100), btn(PadButton::B, 1)},
        {btn(PadButton::B, 0), btn(PadButton::DpadRight, 0)},
        {}}},
      {"a later command waits behind one that must wait", "axis leftx 100\naxis leftx 0\npress a\n",
       {{ax(PadAxis::LeftX, 100)}, {ax(PadAxis::LeftX, 0), btn(PadButton::A, 1)},
        {btn(PadButton::A, 0)}}},
      {"held and let go", "down start\nup start\n",
       {{btn(PadButton::Start, 1)}, {btn(PadButton::Start, 0)}, {}}},
      {"a press of a button held is let go after", "down a\npress a\n",
       {{btn(PadButton::A, 1)}, {btn(PadButton::A, 1)}, {btn(PadButton::A, 0)}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PadScript script;
    // The whole script is queued before the first pump, so the spreading tested here comes from
    // nextPump() alone.
    script.feed(c.script);
    for (size_t i = 0; i < c.pumps.size(); ++i) {
      SCOPED_TRACE("pump " + std::to_string(i + 1));
      EXPECT_EQ(script.nextPump(), c.pumps[i]);
    }
    // Not each case ends with an empty pump, so this shows that no command or release is still
    // owed after the last one listed.
    EXPECT_TRUE(script.idle());
    EXPECT_TRUE(script.takeWarnings().empty());
  }
}

TEST(PadScriptTest, OnlyWholeLinesAreTakenAndBadOnesAreWarnedAboutQuoted) {
  PadScript script;
  // The comment and the blank line must pass silently, since exactly one warning is expected
  // further down. The unfinished "pre" is kept until later feeds complete it to "press a".
  script.feed("# a comment\n\npre");
  EXPECT_TRUE(script.idle());
  script.feed("ss a");
  EXPECT_TRUE(script.idle());  // no line end yet
  // The leading line end completes "press a"; the rest is a whole bad line with an escape
  // character in it, which the warning must show as a question mark.
  script.feed("\njump\x1b]0;x\n");
  EXPECT_EQ(script.nextPump(), std::vector<PadChange>{btn(PadButton::A, 1)});
  const std::vector<std::string> warnings = script.takeWarnings();
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("'jump?]0;x'"), std::string::npos) << warnings[0];
  EXPECT_TRUE(script.takeWarnings().empty());

  // A line too long is skipped whole, even when its end is a command.
  script.feed(std::string(PadScript::kMaxLine + 50, ' ') + "press b\npress y\n");
  const std::vector<std::string> longOne = script.takeWarnings();
  ASSERT_EQ(longOne.size(), 1u);
  EXPECT_NE(longOne[0].find("longer than"), std::string::npos) << longOne[0];
  // A's release is still owed from the press taken above, so it leads. B is missing because its
  // command was only the tail of the line skipped.
  EXPECT_EQ(script.nextPump(), (std::vector<PadChange>{btn(PadButton::A, 0), btn(PadButton::Y, 1)}));
}

// A hundred bad lines leave kMaxLineWarnings warnings plus a last one saying that further bad
// lines are passed over in silence. The warnings are taken once, after all feeds, so nothing
// resets in between.
TEST(PadScriptTest, WarningsAboutBadLinesStopAfterALimit) {
  PadScript script;
  for (int i = 0; i < 100; ++i) script.feed("nonsense\n");
  const std::vector<std::string> warnings = script.takeWarnings();
  ASSERT_EQ(warnings.size(), size_t(PadScript::kMaxLineWarnings) + 1);
  EXPECT_NE(warnings.back().find("without a word"), std::string::npos);
}

class PadScriptFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder; what an
    // earlier process with the same id left behind is removed first.
    folder_ = fs::temp_directory_path() / ("brickfall-pad-test-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    path_ = (folder_ / "pad").string();
    // Leaves an empty regular file, so a test can open the script before anything is written to
    // it.
    std::ofstream(path_).close();
  }
  void TearDown() override { fs::remove_all(folder_); }
  // The stream is a temporary that closes at the end of the statement, so the text has reached the
  // file before the next poll().
  void append(const std::string& text) { std::ofstream(path_, std::ios::app) << text; }
  fs::path folder_;
  std::string path_;
};

TEST_F(PadScriptFileTest, ReadsWhatIsAppendedAsItComes) {
  append("press a\n");
  PadScript script;
  std::string why;
  // The line was appended before the file was opened and must still arrive: reading begins at the
  // start of the file, not at its end.
  ASSERT_TRUE(script.open(path_, why)) << why;
  script.poll();
  EXPECT_EQ(script.nextPump(), std::vector<PadChange>{btn(PadButton::A, 1)});
  // Half a line waits for the rest; nothing is read twice.
  append("down dpl");
  script.poll();
  // Only A's release is due here; "down dpl" has no line end yet.
  EXPECT_EQ(script.nextPump(), std::vector<PadChange>{btn(PadButton::A, 0)});
  append("eft\n");
  script.poll();
  // The second poll finds nothing new. Were the line read twice, its repeat would still be queued
  // and the idle check below would fail.
  script.poll();
  EXPECT_EQ(script.nextPump(), std::vector<PadChange>{btn(PadButton::DpadLeft, 1)});
  EXPECT_TRUE(script.idle());

  // Rewritten shorter: said once, and only lines appended after count.
  std::ofstream(path_, std::ios::trunc) << "up a\n";
  // The file shrinks from 20 bytes, all read, to the 5 of "up a" and its line end. That line is
  // dropped, so the next pump holds the axis change alone.
  script.poll();
  EXPECT_EQ(script.takeWarnings().size(), 1u);
  append("axis lefty -5\n");
  script.poll();
  EXPECT_EQ(script.nextPump(), std::vector<PadChange>{ax(PadAxis::LeftY, -5)});
  EXPECT_TRUE(script.takeWarnings().empty());
}

TEST_F(PadScriptFileTest, RefusesFilesThatAreNoRegularFileAndReadsAtMostTheBound) {
  const auto files = testing::makeHostileFiles(folder_ / "hostile", PadScript::kMaxBytes * 3);
  for (const testing::HostileFile& f : files) {
    SCOPED_TRACE(f.what);
    PadScript script;
    std::string why;
    const bool opened = script.open(f.path, why);
    // The oversized file is the one entry expected to open; each of the others must be refused
    // with a reason.
    if (std::string(f.what) != "a file larger than the cap") {
      EXPECT_FALSE(opened);
      EXPECT_FALSE(why.empty());
      continue;
    }
    // A large file opens, but nothing past the bound is read, and that is said once.
    ASSERT_TRUE(opened) << why;
    // Polling twice shows that the warning about the bound is not repeated.
    script.poll();
    script.poll();
    const std::vector<std::string> warnings = script.takeWarnings();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("1 MB"), std::string::npos) << warnings[0];
  }

  // Commands past the bound are never taken.
  append(std::string(PadScript::kMaxBytes - 8, '#') + "\npress a\npress b\n");
  PadScript script;
  std::string why;
  ASSERT_TRUE(script.open(path_, why)) << why;
  script.poll();
  // The '#' line takes kMaxBytes - 7 bytes with its line end, so the seven letters of "press a"
  // end exactly at the bound and their line end falls one byte past it. Without that line end the
  // command never counts as whole.
  EXPECT_TRUE(script.idle());
}

}  // namespace
}  // namespace bf
