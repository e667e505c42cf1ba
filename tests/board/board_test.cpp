// The board's parts that need no server: the day's seed and the start tokens,
// names, escaping, the input stream's hash, the verdict on a replay, the
// limits a replay runs under and the address a request behind a proxy counts under.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "board/crypto.h"
#include "board/server.h"
#include "board/text.h"
#include "board/verifier.h"

namespace board {
namespace {

// Bytes 0 to 31. The first is a NUL, so code that treats the secret as a C string would see it as
// empty; its length must travel with it.
std::string testSecret() {
  std::string s;
  for (int i = 0; i < 32; ++i) s += char(i);
  return s;
}

// Fixed answers pin the derivation: a change to it would give other seeds for the same secret and
// date. With 31 bits the seed lies between 0 and 2147483647, so it is never negative in a signed
// 32-bit integer.
TEST(BoardSeed, IsTheFirst31BitsOfTheHmacOfTheDate) {
  // Worked out apart from this code (Python's hmac module).
  EXPECT_EQ(daySeed(testSecret(), "2026-12-18"), 679319455);
  EXPECT_EQ(daySeed(testSecret(), "2026-12-19"), 1177077828);
  std::string other = testSecret();
  other[0] = 'x';
  EXPECT_NE(daySeed(other, "2026-12-18"), 679319455);
}

TEST(BoardToken, CarriesItsDateAndTimeUnderTheBoardsMac) {
  const int64_t issued = 1797577959866;  // 2026-12-18, in the afternoon
  std::string token = makeToken(testSecret(), "2026-12-18", issued);
  EXPECT_LE(token.size(), 200u);
  // Letters, digits and these four marks are the characters a URL carries without escaping.
  for (char c : token) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("._~-", c)) << token;
  std::optional<TokenInfo> info = checkToken(testSecret(), token);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->date, "2026-12-18");
  EXPECT_EQ(info->issuedMs, issued);

  // Changes the last byte of the secret, where the seed test changes the first.
  std::string other = testSecret();
  other[31] = 'x';
  EXPECT_FALSE(checkToken(other, token)) << "another board's token";
  // A token reads date, dot, milliseconds, dot, MAC. The date fills characters 0 to 9 and the
  // 13-digit time 11 to 23, so substr(10) and substr(24) below both resume at a dot. The last
  // character becomes A, or B where it is A already, so that forgery always differs from the real
  // token.
  std::string mac = token.substr(token.rfind('.') + 1);
  // Every part changed, each alone, makes the token worthless.
  for (std::string forged : {"2026-12-19" + token.substr(10), token.substr(0, 11) + "1797577959867" + token.substr(24),
                             token.substr(0, token.size() - 1) + (token.back() == 'A' ? "B" : "A"),
                             token.substr(0, token.rfind('.')), std::string("2026-12-18..") + mac, std::string()})
    EXPECT_FALSE(checkToken(testSecret(), forged)) << forged;
  // A date that is not the day of the time it names is refused even when signed.
  EXPECT_FALSE(checkToken(testSecret(), makeToken(testSecret(), "2026-12-17", issued)));
}

TEST(BoardNames, TakesOneToSixteenPrintableCharacters) {
  // `clean` is the name as it is kept, or nullopt for a refusal. Blanks at the ends are trimmed
  // first, so a name of spaces alone is as bad as an empty one. The limit counts characters, not
  // bytes: sixteen two-byte letters take 32 bytes and pass, while seventeen ASCII characters do
  // not.
  struct Case {
    const char* raw;
    std::optional<std::string> clean;
  } cases[] = {
      {"Alice", "Alice"},
      {"  Alice \t", "Alice"},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"sixteen chars ok", "sixteen chars ok"},
      {"seventeen chars!!", std::nullopt},
      {"\xc3\xa9l\xc3\xa8ve \xe2\x98\x85", "\xc3\xa9l\xc3\xa8ve \xe2\x98\x85"},  // 7 characters, 11 bytes
      {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"},
      {"a\nb", std::nullopt},
      {"a\x7f", std::nullopt},
      {"a\xc2\x85", std::nullopt},  // NEL, a C1 control
      {"a\xe2\x80\xa8", std::nullopt},  // a line separator
      {"\xc3", std::nullopt},           // cut in the middle of a character
      {"\xc0\xaf", std::nullopt},       // an overlong '/'
      {"\xed\xa0\x80", std::nullopt},   // a surrogate
  };
  // The raw name goes through quoteForLog because some cases hold control characters or broken
  // UTF-8 that would garble the failure message.
  for (const Case& c : cases) EXPECT_EQ(cleanName(c.raw), c.clean) << quoteForLog(c.raw);
  // The key ignores outer blanks and ASCII case, so these two spellings count as the same name.
  EXPECT_EQ(nameKey("  ALice "), nameKey("alice"));
  EXPECT_NE(nameKey("\xc3\x89"), nameKey("\xc3\xa9")) << "only ASCII letters are folded";
}

TEST(BoardEscaping, LeavesNothingActiveInAPageOrALogLine) {
  // Also pins that each character is escaped once: replacing & after the others would turn &lt;
  // into &amp;lt;.
  EXPECT_EQ(escapeHtml("<a href=\"x\">'&'</a>"), "&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;");
  // Quotes and backslashes get a backslash, while control and non-ASCII bytes become \x and two
  // hex digits, so the result stays on one line.
  EXPECT_EQ(quoteForLog("a\"b\\c\n\x01\xff"), "\"a\\\"b\\\\c\\x0a\\x01\\xff\"");
  // The limit counts input characters; the dots and the quotes come on top of it.
  EXPECT_EQ(quoteForLog(std::string(500, 'x'), 10), "\"xxxxxxxxxx...\"");
}

// Only the proxy on this machine is believed, and only for the entry it adds
// itself (the last); anything that is no address leaves the peer's.
TEST(BoardProxy, TakesTheLastForwardedAddressFromALoopbackPeerOnly) {
  // `peer` is where the connection comes from, `forwarded` the header's value and `counted` the
  // address that must come out.
  struct Case {
    const char* peer;
    const char* forwarded;
    const char* counted;
  };
  // Only the text after the last comma matters, with its blanks trimmed. When that entry is empty,
  // has a port or is no address, the result is the peer itself and not an earlier entry, even a
  // valid one, since the client could have written that. Loopback covers IPv4, IPv6 and IPv4
  // mapped into IPv6.
  const Case cases[] = {
      {"127.0.0.1", "203.0.113.7", "203.0.113.7"},
      {"127.0.0.1", "10.9.9.9, 203.0.113.7", "203.0.113.7"},  // the client wrote the first
      {"127.0.0.1", " 203.0.113.7 ", "203.0.113.7"},
      {"127.0.0.1", "2001:DB8::0:1", "2001:db8::1"},          // written one way, counted one way
      {"::1", "203.0.113.7", "203.0.113.7"},
      {"::ffff:127.0.0.1", "203.0.113.7", "203.0.113.7"},
      {"127.8.0.1", "203.0.113.7", "203.0.113.7"},
      {"198.51.100.2", "203.0.113.7", "198.51.100.2"},       // not from the proxy: its own address
      {"127.0.0.1", "", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.7, nonsense", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.7,", "127.0.0.1"},
      {"127.0.0.1", "203.0.113.7:4000", "127.0.0.1"},
      {"127.0.0.1", "<b>\n", "127.0.0.1"},
      {"127.0.0.1", "1.2.3.4.5", "127.0.0.1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(forwardedClient(c.peer, c.forwarded), c.counted) << c.peer << " / " << quoteForLog(c.forwarded);
  // The last entry alone would be accepted; the length of the whole header is what rules it out.
  EXPECT_EQ(forwardedClient("127.0.0.1", std::string(2000, '1') + ",203.0.113.7"), "127.0.0.1") << "a header too long";
}

TEST(BoardStreamHash, CoversTheGameNotItsHeader) {
  // Everything up to and including the "variables" line is header. `a` and `b` differ only in the
  // token, so sending the same game under another token gives the same hash, while `edited` has
  // one more byte after the header and must differ.
  std::string frames = "t+16 x=5 : 0a0b0c0d\nt+16 x=6 : 0a0b0c0e\nend 2\n";
  std::string a = "brickfall-journal 2\nseed 7\nplayer person\ntoken T1\nvariables a b\n" + frames;
  std::string b = "brickfall-journal 2\nseed 7\nplayer person\ntoken OTHER\nvariables a b\n" + frames;
  std::string edited = "brickfall-journal 2\nseed 7\nplayer person\ntoken T1\nvariables a b\n" + frames + "x";
  EXPECT_EQ(streamHash(a), streamHash(b));
  EXPECT_NE(streamHash(a), streamHash(edited));
  EXPECT_EQ(streamHash(a), toHex(sha256(frames)));
  // With no header to skip, the whole text is hashed.
  EXPECT_EQ(streamHash("no header at all"), toHex(sha256("no header at all")));
}

TEST(BoardDates, KnowsRealDaysAndTheDayBefore) {
  EXPECT_EQ(previousDate("2027-01-01"), "2026-12-31");
  // 2028 is a leap year, so the day before March 1 is February 29.
  EXPECT_EQ(previousDate("2028-03-01"), "2028-02-29");
  // A date needs its exact shape, with leading zeros and nothing after it, and must also exist in
  // the calendar: February 30 has the right shape and still fails.
  for (const char* bad : {"2026-02-30", "2026-13-01", "2026-1-01", "20261218", "2026-12-18x", ""})
    EXPECT_FALSE(isDate(bad)) << bad;
  // The time is in milliseconds since 1970: divided by 86400000 it gives 20805 whole days, which
  // is this date.
  EXPECT_EQ(utcDate(1797577959866), "2026-12-18");
}

// The verdict on a replay that exited 0 with `json` as its line, the game
// arriving at `receivedMs`.
Verdict judgeLine(const std::string& json, int64_t receivedMs, int code = 0) {
  ReplayRun run;
  run.end = ReplayRun::End::Exited;
  run.code = code;
  run.output = json + "\n";
  // The 5000 is the slack in milliseconds. A token issued 600000 ms before arrival therefore
  // allows a game of 604000 ms but not one of 700000.
  return judge(run, VerifyContext{testSecret(), receivedMs, 5000});
}

TEST(BoardVerdict, RanksOnlyWhatMeetsEveryRule) {
  const int64_t arrival = 1797577959866;  // 2026-12-18
  const int64_t seed = daySeed(testSecret(), "2026-12-18");
  const int64_t seedBefore = daySeed(testSecret(), "2026-12-17");
  // Issued ten minutes before arrival, so the default game of 300000 ms fits easily.
  const std::string tokenTenMinutes = makeToken(testSecret(), "2026-12-18", arrival - 600000);
  // Twelve hours before arrival falls on the previous UTC day, so the token's date and time agree
  // and it asks for that day's seed.
  const std::string tokenYesterday = makeToken(testSecret(), "2026-12-17", arrival - 43200000);
  // Properly signed, with a date that matches its time, so age is the only ground for refusing it.
  const std::string tokenOld = makeToken(testSecret(), "2026-12-15", arrival - 3 * 86400000LL);
  // `extra` comes after the standard fields and may repeat one of them. The cases rely on the
  // later value winning: with ",\"game_ms\":700000" appended, the line holds both 300000 and
  // 700000, and 700000 must count. An empty token becomes a JSON null.
  auto line = [](int64_t s, const std::string& extra, const std::string& token) {
    return "{\"verified\":true,\"reason\":\"ok\",\"seed\":" + std::to_string(s) +
           ",\"fair\":true,\"player\":\"person\",\"ended\":true,\"score\":4100,\"level\":3,\"frames\":9,"
           "\"game_ms\":300000,\"token\":" + (token.empty() ? "null" : "\"" + token + "\"") + extra + "}";
  };
  // A forged token counts as none: the game can still rank on the arrival day's seed, but
  // unclocked. A genuine token that is too old or too short for the game refuses it outright. The
  // previous day's seed ranks only with a token from that day. `date` and `unclocked` are compared
  // only for ranked cases.
  struct Case {
    const char* what;
    std::string json;
    bool ranked;
    const char* words;  // in the reason
    const char* date;
    bool unclocked;
  } cases[] = {
      {"clocked", line(seed, "", tokenTenMinutes), true, "verified", "2026-12-18", false},
      {"no token", line(seed, "", ""), true, "unclocked", "2026-12-18", true},
      {"a forged token", line(seed, "", tokenTenMinutes + "x"), true, "unclocked", "2026-12-18", true},
      {"begun yesterday", line(seedBefore, "", tokenYesterday), true, "verified", "2026-12-17", false},
      {"yesterday's seed without a token", line(seedBefore, "", ""), false, "not the board's seed", "", false},
      {"a token three days old", line(seed, "", tokenOld), false, "too long ago", "", false},
      {"longer than its token allows", line(seed, ",\"game_ms\":700000", tokenTenMinutes), false, "longer than", "", false},
      {"within the slack", line(seed, ",\"game_ms\":604000", tokenTenMinutes), true, "verified", "2026-12-18", false},
      {"wrong seed", line(seed + 1, "", tokenTenMinutes), false, "not the board's seed", "", false},
      {"not verified", line(seed, ",\"verified\":false,\"reason\":\"hash differed at frame 12\"", ""), false,
       "hash differed at frame 12", "", false},
      {"unfair", line(seed, ",\"fair\":false", ""), false, "not fair", "", false},
      {"built-in", line(seed, ",\"player\":\"built-in\"", ""), false, "not played by a person", "", false},
      {"unknown player", line(seed, ",\"player\":\"unknown\"", ""), false, "not played by a person", "", false},
      {"not ended", line(seed, ",\"ended\":false", ""), false, "did not end", "", false},
      {"seed as text", line(seed, ",\"seed\":\"" + std::to_string(seed) + "\"", ""), false, "not the board's seed", "", false},
      {"not JSON", "verified: yes", false, "no readable answer", "", false},
      {"a JSON array", "[1,2]", false, "no readable answer", "", false},
  };
  for (const Case& c : cases) {
    Verdict v = judgeLine(c.json, arrival);
    EXPECT_EQ(v.ranked, c.ranked) << c.what << ": " << v.reason;
    // Looks for a fragment, so the rest of the sentence can be reworded without breaking the test.
    EXPECT_NE(v.reason.find(c.words), std::string::npos) << c.what << ": " << v.reason;
    if (c.ranked) {
      EXPECT_EQ(v.date, c.date) << c.what;
      EXPECT_EQ(v.unclocked, c.unclocked) << c.what;
      EXPECT_EQ(v.score, 4100) << c.what;
      EXPECT_EQ(v.level, 3) << c.what;
    }
  }
  // Its JSON says verified, its exit code says not: not ranked.
  EXPECT_FALSE(judgeLine(line(seed, "", ""), arrival, 1).ranked);
}

// Gives each test a fresh directory that serves as the replay's working directory and holds its
// script, and removes it with whatever the script left there.
class BoardReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a string literal, because mkdtemp writes the chosen name over the X's.
    char templ[] = "/tmp/board-replay-XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    dir_ = templ;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // A stand-in game: a shell script with `body` as its commands.
  std::string game(const std::string& body) {
    std::string path = dir_ + "/game.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }
  std::string dir_;
};

TEST_F(BoardReplay, IsCutOffAtEachOfItsLimits) {
  ReplayLimits limits;
  // Longer than the one second of CPU time, so the busy loop reaches its CPU limit before the
  // clock runs out.
  limits.wallMs = 3000;
  limits.cpuSeconds = 1;
  limits.outputBytes = 4096;
  limits.fileBytes = 1000;
  // `code` is the exit status after Exited, the signal's number after Signalled, and 0 for the
  // other ends. `exec` puts the command in the shell's place, so a signal hits the replay's own
  // process; a shell in between would report its child's death as an ordinary exit status. In the
  // case with a child, the shell exits at once but the sleep still holds the output open, so the
  // run lasts until the wall clock ends it.
  struct Case {
    const char* what;
    const char* body;
    ReplayRun::End end;
    int code;
  } cases[] = {
      {"a good line", "echo '{\"verified\":true}'; exit 0", ReplayRun::End::Exited, 0},
      {"the exit code kept", "exit 1", ReplayRun::End::Exited, 1},
      {"wall clock", "exec sleep 30", ReplayRun::End::TimedOut, 0},
      {"a child keeps the output open", "sleep 30 & echo x; exit 0", ReplayRun::End::TimedOut, 0},
      {"output", "exec yes", ReplayRun::End::Flooded, 0},
      {"CPU time", "while :; do :; done", ReplayRun::End::Signalled, SIGXCPU},
      {"file size", "exec head -c 5000 /dev/zero > big", ReplayRun::End::Signalled, SIGXFSZ},
      {"a crash", "kill -SEGV $$", ReplayRun::End::Signalled, SIGSEGV},
  };
  for (const Case& c : cases) {
    ReplayRun run = runReplay(game(c.body), dir_ + "/journal", dir_, limits);
    EXPECT_EQ(int(run.end), int(c.end)) << c.what;
    EXPECT_EQ(run.code, c.code) << c.what;
    // Holds for the flooding case too: what is kept stops at the limit, however much the game
    // writes.
    EXPECT_LE(run.output.size(), size_t(limits.outputBytes)) << c.what;
  }
  // The script prints what it was given: the option and the journal's path as arguments, and the
  // working directory both as HOME and as the current directory.
  ReplayRun run = runReplay(game("echo \"$1 $2 $HOME\"; pwd"), "/some/journal", dir_, limits);
  EXPECT_EQ(run.output, "--verify-json /some/journal " + dir_ + "\n" + dir_ + "\n");
}

TEST_F(BoardReplay, RefusesAGameThatCannotRun) {
  // A failed start comes back as an ordinary ReplayRun, and judge turns it into a refusal with a
  // reason.
  ReplayRun run = runReplay(dir_ + "/missing", dir_ + "/journal", dir_, ReplayLimits{});
  Verdict v = judge(run, VerifyContext{testSecret(), 0, 5000});
  EXPECT_FALSE(v.ranked);
  EXPECT_NE(v.reason.find("could not start"), std::string::npos) << v.reason;
}

// Every option the program's help names is in its man page, and the other way round.
TEST(BoardManPage, NamesTheOptionsOfTheHelp) {
  // An option is "--" and the lower-case letters and dashes after it, so "--port=N" yields
  // "--port". A bare "--" is skipped, and the set drops repeats.
  auto options = [](const std::string& text) {
    std::set<std::string> found;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
      size_t end = at + 2;
      while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
      if (end > at + 2) found.insert(text.substr(at, end - at));
    }
    return found;
  };
  std::string help;
  FILE* pipe = popen(BRICKFALL_BOARD_BINARY " --help", "r");
  ASSERT_NE(pipe, nullptr);
  char buf[4096];
  // Reading stops once the help reaches 65536 bytes, so a program that never stops printing cannot
  // grow the string without end.
  size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0 && help.size() < 65536) help.append(buf, n);
  // pclose gives the wait status, so 0 means the program ran and exited with 0.
  EXPECT_EQ(pclose(pipe), 0);
  std::ifstream file(BRICKFALL_SOURCE_DIR "/dist/brickfall-board.6");
  std::string man((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The man page writes a dash in an option as "\-".
  std::string plain;
  // Drops a backslash only where a dash follows, turning "\-\-port" into "--port"; other escapes
  // stay as they are.
  for (size_t i = 0; i < man.size(); ++i) {
    if (man[i] == '\\' && i + 1 < man.size() && man[i + 1] == '-') continue;
    plain += man[i];
  }
  std::set<std::string> inHelp = options(help), inMan = options(plain);
  // Guards the loops below, which would pass without comparing anything if both sets were empty.
  EXPECT_GT(inHelp.size(), 10u);
  for (const std::string& o : inHelp) EXPECT_TRUE(inMan.count(o)) << o << " is not in the man page";
  for (const std::string& o : inMan) EXPECT_TRUE(inHelp.count(o)) << o << " is in the man page, not in --help";
}

}  // namespace
}  // namespace board
