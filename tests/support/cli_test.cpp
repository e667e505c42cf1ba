// The brickfall command line, run as a separate process.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Runs the brickfall program through the shell and judges it from outside, by its exit code, its
// printed text and the files it writes. Each test passes an argument string to run and checks the
// Result, with lines and readFile to look at text and files. The codes expected are 0 for success,
// 2 for a bad command line and 1 for an unusable data folder. The tests share no variables, only
// the /tmp folder in which run starts the program.
struct Result {
  // No exit status is negative, so a run that could not start never matches an expected code.
  int code = -1;
  std::string output;  // stdout and stderr together
};

// `env`: more VAR=value settings for the run.
Result run(const std::string& args, const std::string& env = "") {
  // args reaches the shell as it stands, so a case carries its own quotes: --seed ' 5' arrives as
  // two arguments, the second with its space. env comes before the SDL settings as assignments for
  // this command only. 2>&1 is needed because popen reads stdout alone.
  const std::string command = "cd /tmp && " + env + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" +
                              BRICKFALL_BINARY + "' " + args + " 2>&1";
  Result r;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 512> buffer{};
  while (fgets(buffer.data(), buffer.size(), pipe)) r.output += buffer.data();
  // pclose gives a wait status, not the exit code: on Linux an exit with 2 reads 512 here, so the
  // code has to be taken out.
  const int status = pclose(pipe);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Counts newlines, so a message without a final one gives 0, and a check for 1 also asks that the
// line is ended.
int lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

TEST(CommandLine, BadOptionsNameThemselvesAndExitWithTwo) {
  struct Case {
    const char* args;
    const char* named;
  };
  // Only the named text is looked for, so the wording around it is free unless a row gives the
  // phrase. 99999999999 exceeds 32 bits and 99999999999999999999 exceeds 64, to cover overflow in
  // both numbers.
  const Case cases[] = {
      {"--bogus", "--bogus"},
      {"--seed", "--seed"},
      {"--seed abc", "abc"},
      {"--seed 12x", "12x"},
      {"--frames -3", "-3"},
      {"--frames 99999999999", "99999999999"},
      {"--frames=", "--frames"},
      {"--windowed=1", "--windowed"},
      {"--timings=yes", "--timings"},
      {"--screenshot", "--screenshot"},
      {"extra", "extra"},
      // A path option never swallows the option after it.
      {"--screenshot --headless --frames 3", "--headless"},
      {"--dump-state --frames 3", "--frames"},
      {"--data --windowed", "--windowed"},
      {"--seed --frames 3", "--frames"},
      // Numbers are plain digits, a minus only for the seed.
      {"--seed ' 5'", "' 5'"},
      {"--seed +5", "+5"},
      {"--seed 0x10", "0x10"},
      {"--seed '5 '", "'5 '"},
      {"--seed 1e3", "1e3"},
      {"--seed -", "'-'"},
      {"--seed 99999999999999999999", "99999999999999999999"},
      {"--frames +3", "+3"},
      {"--frames ' 3'", "' 3'"},
      {"--frames -0", "-0"},
      {"--frames=3x", "3x"},
      // A date no calendar has, whatever else is asked of the day.
      {"--daily 2026-02-30", "2026-02-30"},
      {"--scores --daily 2026-02-30", "2026-02-30"},
      {"--scores --daily 1969-12-31", "1969-12-31"},
      {"--daily=0000-01-01 --scores", "0000-01-01"},
      {"--daily 2026-02-30 --watch 1", "2026-02-30"},
      {"--watch 1 --daily 1969-12-31", "1969-12-31"},
      // The assist is one of five paces, and a journal brings its own.
      {"--assist 75", "'75'"},
      {"--assist 50", "'50'"},
      {"--assist 110", "'110'"},
      {"--assist 0", "'0'"},
      {"--assist -80", "'-80'"},
      {"--assist 80%", "'80%'"},
      {"--assist", "--assist"},
      {"--assist 80 --replay game.rec", "--assist cannot be used with --replay"},
      {"--verify game.rec --assist 60", "--assist cannot be used with --verify"},
      {"--watch 1 --assist 90", "--assist cannot be used with --watch"},
      {"--scores --assist 90", "--assist cannot be used with --scores"},
      {"--assisted", "--assisted"},
      {"--assist 80 --assisted", "--assisted"},
      {"--assisted=yes --scores", "--assisted takes no value"},
      {"--scores --daily --assisted", "--assisted cannot be used with --daily"},
      // Comfort options by their names only, each listed one.
      {"--comfort", "--comfort"},
      {"--comfort flashing", "flashing"},
      {"--comfort capsule-marks,", "capsule-marks,"},
      {"--comfort ,high-contrast-hud", ",high-contrast-hud"},
      {"--comfort=reduce-flashing,,capsule-marks", "reduce-flashing,,capsule-marks"},
      {"--comfort Capsule-Marks", "Capsule-Marks"},
      // A board's address is http or https, with nothing a settings line cannot hold;
      // its game brings its own seed and is a person's, in a window.
      {"--board", "--board"},
      {"--board ftp://board.example", "'ftp://board.example'"},
      {"--board 'http://a b'", "'http://a b'"},
      {"--board board.example", "'board.example'"},
      {"--board http://a --seed 3", "--seed cannot be used with --board"},
      {"--board http://a --daily", "--daily cannot be used with --board"},
      {"--board http://a --race 1", "--race cannot be used with --board"},
      {"--board http://a --headless", "--headless cannot be used with --board"},
      {"--board http://a --autoplay", "--autoplay cannot be used with --board"},
  };
  // Had --screenshot taken --headless as its file name, the picture would land in /tmp. An old one
  // is removed first, so the check after the loop speaks for these runs only.
  std::filesystem::remove("/tmp/--headless");
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.code, 2) << c.args;
    EXPECT_EQ(lines(r.output), 1) << c.args << ": " << r.output;
    EXPECT_NE(r.output.find(c.named), std::string::npos) << c.args << ": " << r.output;
  }
  EXPECT_FALSE(std::filesystem::exists("/tmp/--headless"));
}

// --scores marks each row whose game can be watched with the command that
// watches it: for a daily table, one that names the same table.
TEST(CommandLine, ScoresHintTheCommandThatWatchesTheSameTable) {
  const std::filesystem::path home =
      std::filesystem::temp_directory_path() / ("brickfall-cli-scores-" + std::to_string(getpid()));
  std::filesystem::remove_all(home);
  const std::string game = "20261215-120000-77-1";
  auto keepTable = [&](const std::filesystem::path& folder) {
    std::filesystem::create_directories(folder / "games");
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the program reads it. The game name in the row matches the .rec file written next.
    std::ofstream(folder / "scores") << "brickfall scores 2\n900\t4\t2026-12-15\t5\t" << game << "\t0\t0\tann\n";
    std::ofstream(folder / "games" / (game + ".rec")) << "brickfall-journal 3\nseed 5\nvariables\nend 0\n";
  };
  // Today's daily table is the one in UTC, as brickfall reads the date.
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Near midnight the local date can differ from the UTC one, and the table would then lie in a
  // folder --daily does not read.
  gmtime_r(&now, &utc);
  std::strftime(today, sizeof today, "%Y-%m-%d", &utc);
  keepTable(home / "brickfall");
  keepTable(home / "brickfall/daily/2026-12-15");
  keepTable(home / "brickfall/daily" / today);
  keepTable(home / "brickfall/assisted");
  struct Case {
    const char* args;
    const char* hint;
  };
  for (const Case& c : {Case{"--scores", "* --watch 1"}, Case{"--scores --daily 2026-12-15", "* --daily 2026-12-15 --watch 1"},
                        Case{"--scores --daily", "* --daily --watch 1"},
                        Case{"--scores --assisted", "* --assisted --watch 1"}}) {
    const Result r = run(c.args, "XDG_DATA_HOME='" + home.string() + "'");
    EXPECT_EQ(r.code, 0) << c.args << ": " << r.output;
    // The star and the newline pin the whole hint: "* --watch 1" is not found in "* --daily
    // --watch 1".
    EXPECT_NE(r.output.find(std::string(c.hint) + "\n"), std::string::npos) << c.args << ": " << r.output;
  }
  std::filesystem::remove_all(home);
}

// Whatever was typed, the message quotes at most 60 characters of it, with
// control characters made harmless.
TEST(CommandLine, LongOrStrangeArgumentsAreQuotedShort) {
  const std::string longArg(5000, 'x');
  // The shell's printf builds the last argument: -- followed by real ESC and BEL bytes around a
  // title, kept as one argument by the outer quotes.
  for (const std::string& args : {"--" + longArg, "--seed " + longArg, "--frames " + longArg,
                                  std::string("\"$(printf '%s\\033]0;title\\007' --)\"")}) {
    const Result r = run(args);
    EXPECT_EQ(r.code, 2) << args.substr(0, 80);
    EXPECT_EQ(lines(r.output), 1) << r.output.substr(0, 200);
    const auto open = r.output.find('\'');
    // With no quote at all, open is npos and open + 1 wraps to 0, so this search fails too and the
    // ASSERT stops the test.
    const auto close = r.output.find('\'', open + 1);
    ASSERT_NE(close, std::string::npos) << r.output.substr(0, 200);
    EXPECT_LE(close - open + 1, 60u) << r.output.substr(0, 200);
    EXPECT_EQ(r.output.find('\033'), std::string::npos);
    EXPECT_EQ(r.output.find('\007'), std::string::npos);
  }
}

TEST(CommandLine, GoodNumbersAreAccepted) {
  // -9223372036854775808 is the lowest signed 64-bit value; its digits without the minus are one
  // too many for that type.
  for (const char* args : {"--seed -42", "--seed 0", "--seed=-9223372036854775808", "--frames 0",
                           "--frames=2", "--assist 60", "--assist=90", "--assist 100"}) {
    // The --frames rows give that option twice, which must be accepted too.
    const Result r = run(std::string("--headless --frames 0 ") + args);
    EXPECT_EQ(r.code, 0) << args << ": " << r.output;
  }
}

TEST(CommandLine, HelpAndVersion) {
  const Result help = run("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.output.find("--screenshot FILE"), std::string::npos);
  const Result version = run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.output.rfind("brickfall ", 0), 0u) << version.output;
}

// A file that cannot be opened gives an empty string, which is why a comparison of two files also
// needs a check that one is not empty.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// --timings reports on stderr and changes nothing the game does.
TEST(CommandLine, TimingsReportTheStartUpAndLeaveTheGameAlone) {
  const std::string plain = "/tmp/brickfall-cli-timings-plain.json";
  const std::string timed = "/tmp/brickfall-cli-timings-timed.json";
  const Result quiet = run("--headless --seed 5 --frames 40 --dump-state " + plain);
  const Result r = run("--headless --seed 5 --frames 40 --timings --dump-state " + timed);
  EXPECT_EQ(quiet.code, 0);
  EXPECT_EQ(quiet.output, "");
  EXPECT_EQ(r.code, 0) << r.output;
  // Each search starts at the last phase found, so a phase printed too early counts as missing.
  size_t at = 0;
  for (const char* phase : {"exec to main", "pictures", "music", "first frame shown"}) {
    const size_t found = r.output.find(phase, at);
    EXPECT_NE(found, std::string::npos) << phase << " missing or out of order:\n" << r.output;
    if (found != std::string::npos) at = found;
  }
  EXPECT_EQ(readFile(plain), readFile(timed));
  EXPECT_FALSE(readFile(plain).empty());
  std::filesystem::remove(plain);
  std::filesystem::remove(timed);
}

TEST(CommandLine, MissingDataFolderIsReported) {
  const Result r = run("--headless --frames 1 --data /nonexistent/brickfall-data");
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.output.find("/nonexistent/brickfall-data"), std::string::npos) << r.output;

  // A folder without pictures is named too, not just the first picture it lacks.
  const std::filesystem::path empty = "/tmp/brickfall-cli-empty-data";
  std::filesystem::create_directories(empty);
  const Result none = run("--headless --frames 1 --data " + empty.string());
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(lines(none.output), 1) << none.output;
  EXPECT_NE(none.output.find(empty.string()), std::string::npos) << none.output;
  // remove throws on a folder that is not empty, so a file left in it fails the test.
  std::filesystem::remove(empty);
}

TEST(CommandLine, HeadlessScreenshotOfTheTestScene) {
  const std::string shot = "/tmp/brickfall-cli-test-scene.png";
  // A picture from an earlier run would hide that none was written.
  std::filesystem::remove(shot);
  const Result r = run("--headless --test-scene --frames 10 --screenshot " + shot);
  ASSERT_EQ(r.code, 0) << r.output;
  // A PNG of 640x480: the size is in the IHDR chunk, big-endian.
  std::ifstream in(shot, std::ios::binary);
  // 8 bytes of signature, 4 of length and 4 of type come before the width at 16 and the height at
  // 20.
  std::array<unsigned char, 24> header{};
  in.read(reinterpret_cast<char*>(header.data()), header.size());
  ASSERT_TRUE(in) << "no screenshot written";
  const auto be32 = [&](int at) {
    // 640 is 00 00 02 80 in hex: 2 << 8 is 512, and 0x80 adds 128.
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  EXPECT_EQ(header[1], 'P');
  EXPECT_EQ(be32(16), 640);
  EXPECT_EQ(be32(20), 480);
}

}  // namespace
