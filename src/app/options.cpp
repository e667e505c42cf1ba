/*
 * Turns the program's arguments into a filled CommandLine, or into one error message that names
 * the first problem found. A single loop matches each argument against the option names, and small
 * local helpers fetch its value or set its flag, then parse and range-check the text. Once the
 * loop has seen every argument, a table of contradicting pairs and two dependency checks run over
 * the collected result, so those rules don't depend on the order the options were typed in.
 * Nothing is printed here: the caller gets false and the message. The help text is a separate
 * hand-written string that shares no data with the parser.
 */
#include "app/options.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

#include "platform/assist_clock.h"
#include "platform/outside_text.h"
#include "player/kept_games.h"
#include "player/settings.h"

namespace bf {

namespace {

// Plain decimal digits with an optional leading minus (when `negative` is
// allowed): no spaces, no '+', no other bases, within [low, high].
bool parseInteger(const std::string& text, bool negative, long long low, long long high,
                  long long& out) {
  // Index of the first digit: 1 after an accepted minus, else 0. When negative is false a leading
  // '-' stays in the digit range and the loop below refuses it.
  size_t digitsAt = (negative && !text.empty() && text[0] == '-') ? 1 : 0;
  // The first test catches both "" (size 0, digitsAt 0) and a lone "-" (size 1, digitsAt 1). The
  // second allows 19 digits, the length of the largest 64-bit value, 9223372036854775807; longer
  // text is refused even when the extra digits are leading zeros.
  if (text.size() == digitsAt || text.size() > digitsAt + 19) return false;
  for (size_t i = digitsAt; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  // strtoll sets errno on overflow but doesn't clear it on success, so a value left by an earlier
  // call would look like a failure here. 19 digits can still overflow: 9999999999999999999 passes
  // the length check and is caught by ERANGE.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (errno != 0 || value < low || value > high) return false;
  // Written only after every check has passed, so on failure the caller's variable keeps its old
  // value.
  out = value;
  return true;
}

// YYYY-MM-DD with a month 01..12 and a day 01..31 (then the calendar is checked).
bool plausibleDay(const std::string& text) {
  // The length test comes first because the indexing after it, here and below, needs exactly ten
  // characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (text[i] < '0' || text[i] > '9') return false;
  // The loop has proved these characters are digits, so subtracting '0' gives 0 to 9: "07" becomes
  // 0 * 10 + 7 = 7.
  const int month = (text[5] - '0') * 10 + (text[6] - '0');
  const int day = (text[8] - '0') * 10 + (text[9] - '0');
  // The day limit is 31 whatever the month, so "2023-02-30" passes this function; parseCommandLine
  // leaves such dates to validDate.
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// A comma-separated list of comfort option names, each turned on; false on an
// unknown or empty name.
bool parseComfortList(const std::string& text, ComfortOptions& out) {
  // Start of the current item. For "capsule-marks,high-contrast-hud" the first comma is at 13, so
  // the first item is the 13 characters from 0 and the next one starts at 14. Names must match
  // exactly: a space after a comma makes the item unknown. Items before a bad one have already
  // been switched on in out when false is returned.
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "reduce-flashing")
      out.reduceFlashing = true;
    else if (item == "capsule-marks")
      out.capsuleMarks = true;
    else if (item == "high-contrast-hud")
      out.highContrastHud = true;
    else
      return false;
    if (comma == std::string::npos) return true;
    // After a trailing comma start equals text.size(). substr allows that position and returns an
    // empty item, so "reduce-flashing," is refused as an empty name.
    start = comma + 1;
  }
}

}  // namespace

// Returns true with out filled, or false with error set at the first problem. On false, out may
// already hold the options read before it, so it shouldn't be used; on true, error is left as it
// was. argv[0] is skipped as the program's name. When an option with a value is repeated, the
// later value overwrites the earlier one, while flags can only be turned on.
bool parseCommandLine(int argc, const char* const* argv, CommandLine& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Options that take a value accept "--name value" and "--name=value".
    std::string name = arg;
    // Kept as an optional so that "--data=" (present but empty) differs from "--data" (no inline
    // value): the first is an error, the second makes value() look at the next argument.
    std::optional<std::string> inlineValue;
    // Only the first '=' splits, so "--data=a=b" gives the name "--data" and the value "a=b".
    // Arguments without a leading "--" stay whole.
    if (const auto eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    // Fetches the current option's value into the given string, or sets error and returns false.
    // It captures the loop's i by reference, so taking the next argument also moves the loop past
    // it; call it at most once per option.
    auto value = [&](std::string& into) {
      if (inlineValue) {
        into = *inlineValue;
      } else if (i + 1 < argc) {
        // Advances the loop counter as well, otherwise the value would be read again as an option
        // of its own.
        into = argv[++i];
      } else {
        error = "brickfall: option " + name + " needs a value";
        return false;
      }
      // Later checks treat an empty string as "option not given", so an explicit empty value such
      // as --replay "" has to be refused here or it would silently vanish.
      if (into.empty()) {
        error = "brickfall: option " + name + " needs a value";
        return false;
      }
      // "--screenshot --headless" is a forgotten file name, not a file called --headless.
      if (!inlineValue && into.rfind("--", 0) == 0) {
        // Only a double dash is refused, so "--seed -5" still reads a negative number. A value
        // that really starts with "--" can be given inline, as in "--screenshot=--odd.png".
        error = "brickfall: option " + name + " needs a value, not the option " + quotedText(into);
        return false;
      }
      return true;
    };
    // Turns a flag on. An inline value is an error rather than ignored, since "--windowed=0" would
    // otherwise switch the window on.
    auto flag = [&](bool& into) {
      if (inlineValue) {
        error = "brickfall: option " + name + " takes no value";
        return false;
      }
      into = true;
      return true;
    };

    // Scratch for values that need parsing before they are stored; it is fresh for each argument,
    // so nothing carries over from the previous option.
    std::string text;
    if (name == "--windowed") {
      if (!flag(out.windowed)) return false;
    } else if (name == "--headless") {
      if (!flag(out.headless)) return false;
    } else if (name == "--autoplay") {
      if (!flag(out.autoplay)) return false;
    } else if (name == "--fullscreen") {
      if (!flag(out.fullScreen)) return false;
    } else if (name == "--scores") {
      if (!flag(out.scores)) return false;
    } else if (name == "--demo") {
      if (!flag(out.demo)) return false;
    } else if (name == "--high-scores") {
      if (!flag(out.highScores)) return false;
    } else if (name == "--test-scene") {
      if (!flag(out.testScene)) return false;
    } else if (name == "--timings") {
      if (!flag(out.timings)) return false;
    } else if (name == "--help" || name == "-h") {
      if (!flag(out.help)) return false;
    } else if (name == "--version") {
      if (!flag(out.version)) return false;
    } else if (name == "--assisted") {
      if (!flag(out.assisted)) return false;
    } else if (name == "--assist") {
      long long percent = 0;
      if (!value(text)) return false;
      // The range 0 to 999 only makes the narrowing to int lossless; validAssist then decides
      // which percentages are allowed. The || order matters, because percent is meaningful only
      // after a successful parse.
      if (!parseInteger(text, false, 0, 999, percent) || !validAssist(int(percent))) {
        error = "brickfall: bad value for --assist: " + quotedText(text) +
                " (the game's speed in percent: 100, 90, 80, 70 or 60)";
        return false;
      }
      out.assist = int(percent);
    } else if (name == "--seed") {
      long long seed = 0;
      if (!value(text)) return false;
      // Accepts the whole signed 64-bit range. The seed is stored as an optional, so 0 and
      // negative numbers count as given too, and the clash table tests has_value() instead of
      // comparing with 0.
      if (!parseInteger(text, true, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max(), seed)) {
        error = "brickfall: bad value for --seed: " + quotedText(text) + " (a whole number)";
        return false;
      }
      out.seed = seed;
    } else if (name == "--autoplay-seed") {
      long long seed = 0;
      if (!value(text)) return false;
      if (!parseInteger(text, false, 0, std::numeric_limits<int64_t>::max(), seed)) {
        error = "brickfall: bad value for --autoplay-seed: " + quotedText(text) + " (a whole number, 0 or more)";
        return false;
      }
      out.autoplaySeed = uint64_t(seed);
    } else if (name == "--race") {
      if (!value(text)) return false;
      long long row = 0;
      // A number names a row of the daily table; anything else is a journal file.
      if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos) {
        // Text made only of digits is never taken as a file name: "--race 11" is an out-of-range
        // row, not a file called 11. A journal with such a name can be reached as "./11", which
        // contains other characters.
        if (!parseInteger(text, false, 1, 10, row)) {
          error = "brickfall: bad value for --race: " + quotedText(text) + " (a table row, 1 to 10, or a journal file)";
          return false;
        }
        out.raceRow = int(row);
      } else {
        if (text.empty()) {
          error = "brickfall: --race needs a table row or a journal file";
          return false;
        }
        out.raceFile = text;
      }
    } else if (name == "--frames") {
      long long frames = 0;
      if (!value(text)) return false;
      // The upper limit is that of int, so the cast below can't change the value. Zero is a valid
      // count, as the help text describes.
      if (!parseInteger(text, false, 0, std::numeric_limits<int>::max(), frames)) {
        error = "brickfall: bad value for --frames: " + quotedText(text) + " (a whole number, 0 or more)";
        return false;
      }
      out.frames = static_cast<int>(frames);
    } else if (name == "--screenshot") {
      if (!value(out.screenshot)) return false;
    } else if (name == "--dump-state") {
      if (!value(out.dumpState)) return false;
    } else if (name == "--data") {
      if (!value(out.dataDir)) return false;
    } else if (name == "--record") {
      if (!value(out.record)) return false;
    } else if (name == "--replay") {
      if (!value(out.replay)) return false;
    } else if (name == "--verify") {
      if (!value(out.verify)) return false;
    } else if (name == "--verify-json") {
      // Fills the same field as --verify, so the clash rows for --verify cover this option as
      // well, and their messages say --verify.
      if (!value(out.verify)) return false;
      out.verifyJson = true;
    } else if (name == "--board") {
      if (!value(out.board)) return false;
      // "off" is not an address, so it is let through before the address check. The clash table
      // exempts it too: "--board off --seed 5" is accepted, while a real address with --seed is
      // refused.
      if (out.board != "off" && !storableBoardUrl(out.board)) {
        error = "brickfall: bad value for --board: " + quotedText(out.board) +
                " (a board's address, http://HOST[:PORT] or https://..., or off)";
        return false;
      }
    } else if (name == "--ghost-track") {
      if (!value(out.ghostTrack)) return false;
    } else if (name == "--ghost-from") {
      long long frame = 0;
      if (!value(text)) return false;
      if (!parseInteger(text, false, 0, std::numeric_limits<int>::max(), frame)) {
        error = "brickfall: bad value for --ghost-from: " + quotedText(text) + " (a frame number)";
        return false;
      }
      out.ghostFrom = int(frame);
    } else if (name == "--comfort") {
      if (!value(text)) return false;
      // The parser only switches options on, so several --comfort arguments add up instead of
      // replacing one another.
      if (!parseComfortList(text, out.comfort)) {
        error = "brickfall: bad value for --comfort: " + quotedText(text) +
                " (a list of reduce-flashing, capsule-marks, high-contrast-hud)";
        return false;
      }
    } else if (name == "--watch") {
      long long row = 0;
      if (!value(text)) return false;
      // Rows start at 1, which leaves 0 free to mean "not given"; the checks after the loop rely
      // on that.
      if (!parseInteger(text, false, 1, 10, row)) {
        error = "brickfall: bad value for --watch: " + quotedText(text) + " (a row of the table, 1 to 10)";
        return false;
      }
      out.watch = static_cast<int>(row);
    } else if (name == "--daily") {
      // The date is optional: "--daily=DATE", or a next argument that is not an option.
      out.daily = true;
      // value() can't be used here because it treats a missing value as an error, while the date
      // may be left out. "--daily=" gives an empty text and so means the same as plain "--daily".
      if (inlineValue) {
        text = *inlineValue;
      } else if (i + 1 < argc && argv[i + 1][0] != '-') {
        // Whatever follows without a leading '-' is consumed as the date, so "--daily foo" is
        // reported as a bad date and not as an unknown option.
        text = argv[++i];
      } else {
        text.clear();
      }
      // The form is checked before the calendar so that each mistake gets its own message, and
      // validDate below sees only text shaped like a date.
      if (!text.empty() && !plausibleDay(text)) {
        error = "brickfall: bad value for --daily: " + quotedText(text) + " (a date, YYYY-MM-DD)";
        return false;
      }
      // Checked here, so --scores and --watch refuse it like a game does.
      if (!text.empty() && !validDate(text)) {
        error = "brickfall: bad value for --daily: " + quotedText(text) + " is not a day of the calendar";
        return false;
      }
      // Empty when no date was named; out.daily is what tells that the option was given.
      out.dailyDate = text;
    } else {
      // Reports the whole argument, including any "=value" part. Stray words that belong to no
      // option end up here as well.
      error = "brickfall: unknown option " + quotedText(arg) + " (try --help)";
      return false;
    }
  }
  // Options that contradict each other: a replay brings its own seed and
  // input, and a demo its own player.
  const struct {
    // Each row holds two conditions that must not both be true. "Given" is read from the stored
    // values: a non-empty string, a number other than 0, a seed that has a value, or a set flag. A
    // new option needs such a "not given" state to take part.
    bool first, second;
    // Names for the message only. Some conditions are narrower than the names suggest: --race
    // clashes with --daily only for a journal file, since a row number may go with a date, and
    // --board allows --daily and --headless when --scores is set.
    const char *firstName, *secondName;
  } clashes[] = {
      {!out.replay.empty(), !out.record.empty(), "--replay", "--record"},
      {!out.replay.empty(), out.seed.has_value(), "--replay", "--seed"},
      {!out.replay.empty(), out.autoplay, "--replay", "--autoplay"},
      {out.demo, !out.replay.empty(), "--demo", "--replay"},
      {out.demo, !out.record.empty(), "--demo", "--record"},
      {out.demo, out.autoplay, "--demo", "--autoplay"},
      {out.windowed, out.fullScreen, "--windowed", "--fullscreen"},
      {out.daily, out.seed.has_value(), "--daily", "--seed"},
      {out.daily, !out.replay.empty(), "--daily", "--replay"},
      {out.daily, out.demo, "--daily", "--demo"},
      {out.watch != 0, !out.replay.empty(), "--watch", "--replay"},
      {out.watch != 0, !out.record.empty(), "--watch", "--record"},
      {out.watch != 0, out.autoplay, "--watch", "--autoplay"},
      {out.watch != 0, out.demo, "--watch", "--demo"},
      {out.watch != 0, out.scores, "--watch", "--scores"},
      {!out.verify.empty(), !out.replay.empty(), "--verify", "--replay"},
      {!out.verify.empty(), !out.record.empty(), "--verify", "--record"},
      {!out.verify.empty(), out.autoplay, "--verify", "--autoplay"},
      {!out.verify.empty(), out.demo, "--verify", "--demo"},
      {!out.verify.empty(), out.daily, "--verify", "--daily"},
      {!out.verify.empty(), out.watch != 0, "--verify", "--watch"},
      {out.highScores, !out.replay.empty(), "--high-scores", "--replay"},
      {out.highScores, out.autoplay, "--high-scores", "--autoplay"},
      {out.highScores, out.demo, "--high-scores", "--demo"},
      {out.highScores, out.headless, "--high-scores", "--headless"},
      {out.highScores, out.scores, "--high-scores", "--scores"},
      // A journal brings the pace its game was played at.
      {!out.replay.empty(), out.assist != 0, "--replay", "--assist"},
      {!out.verify.empty(), out.assist != 0, "--verify", "--assist"},
      {out.watch != 0, out.assist != 0, "--watch", "--assist"},
      {out.scores, out.assist != 0, "--scores", "--assist"},
      {out.daily, out.assisted, "--daily", "--assisted"},
      // A race brings its game's seed, and a journal its own game.
      {out.raceRow != 0 || !out.raceFile.empty(), out.seed.has_value(), "--race", "--seed"},
      {!out.verify.empty(), out.raceRow != 0 || !out.raceFile.empty(), "--verify", "--race"},
      {out.watch != 0, out.raceRow != 0 || !out.raceFile.empty(), "--watch", "--race"},
      {out.demo, out.raceRow != 0 || !out.raceFile.empty(), "--demo", "--race"},
      {out.scores, out.raceRow != 0 || !out.raceFile.empty(), "--scores", "--race"},
      {!out.raceFile.empty(), out.daily, "--race FILE", "--daily"},
      // The board's game brings its own seed.
      {!out.board.empty() && out.board != "off", out.seed.has_value(), "--board", "--seed"},
      {!out.board.empty() && out.board != "off" && !out.scores, out.daily, "--board", "--daily"},
      {!out.board.empty() && out.board != "off", !out.replay.empty(), "--board", "--replay"},
      {!out.board.empty() && out.board != "off", out.demo, "--board", "--demo"},
      {!out.board.empty() && out.board != "off", out.autoplay, "--board", "--autoplay"},
      {!out.board.empty() && out.board != "off", out.raceRow != 0 || !out.raceFile.empty(), "--board", "--race"},
      {!out.board.empty() && out.board != "off", !out.verify.empty(), "--board", "--verify"},
      {!out.board.empty() && out.board != "off", out.watch != 0, "--board", "--watch"},
      // A board game is a person's, in a window.
      {!out.board.empty() && out.board != "off" && !out.scores, out.headless, "--board", "--headless"},
  };
  // Only the first matching row is reported, in table order. With "--seed 5 --replay game" the
  // second row matches and the message reads "--seed cannot be used with --replay", whichever was
  // typed first.
  for (const auto& clash : clashes) {
    if (clash.first && clash.second) {
      error = std::string("brickfall: ") + clash.secondName + " cannot be used with " + clash.firstName;
      return false;
    }
  }
  // The reverse of a clash: this option needs another one beside it, which the table of pairs
  // can't express.
  if (out.autoplaySeed != 0 && !out.autoplay) {
    error = "brickfall: --autoplay-seed gives the built-in player a hand of its own: use it with --autoplay";
    return false;
  }
  // Either partner is enough, so this is refused only when both are absent.
  if (out.assisted && !out.scores && out.watch == 0) {
    error = "brickfall: --assisted names the table of assisted games: use it with --scores or --watch N";
    return false;
  }
  return true;
}

// Returns one string literal, joined from the adjacent pieces, so it lives as long as the program
// and must not be freed. Nothing ties it to parseCommandLine: when an option, a range or a comfort
// name changes there, this text and the matching error message must be edited by hand.
const char* usageText() {
  return "Usage: brickfall [options]\n"
         "Break every brick. Move the paddle with the mouse, left button serves and releases,\n"
         "right button held steers the balls, middle button or Pause pauses, G drops the magnet,\n"
         "Escape leaves. P pauses too, M and S switch the music and the effects, - and + set the\n"
         "volume, F11 or Alt+Enter switches between full screen and a window, F1 shows the controls.\n"
         "Without a mouse: Left/Right or A/D move the paddle, Space serves, Shift held steers; a game\n"
         "controller's stick or d-pad moves, A serves, B or the right trigger steers, Start pauses.\n"
         "\n"
         "  --windowed          play in a window instead of full screen\n"
         "  --fullscreen        play full screen, whatever was chosen last time\n"
         "  --data DIR          read gfx/, sound/ and music/ from DIR\n"
         "  --seed N            start the random generator with N instead of the clock\n"
         "  --headless          run without a window, sound or real time (virtual clock)\n"
         "  --autoplay          the built-in player plays (headless or in a window; Escape leaves)\n"
         "  --demo              the built-in player plays game after game, \"DEMO\" in a corner;\n"
         "                      a click or any key but Escape starts a game for you\n"
         "  --frames N          stop after N frames (0: right after the first level started)\n"
         "  --screenshot FILE   write the last shown frame as a 640x480 PNG when the run ends\n"
         "  --dump-state FILE   write the game state as JSON when the run ends\n"
         "  --record FILE       write a journal of the game (seed, input, clock) to FILE\n"
         "  --replay FILE       play the journal FILE back exactly (with --headless: no window)\n"
         "  --scores            print the table of the ten best games and leave\n"
         "  --daily [DATE]      play the game of the day (the same for everyone; seed from the\n"
         "                      UTC date); with --scores or --watch, that day's table\n"
         "  --watch N           watch the game of row N of the table (Space pauses, Right/Left\n"
         "                      or F/S change the speed, Escape leaves)\n"
         "  --high-scores       open on the high-score tables (the main one and today's daily one),\n"
         "                      in the game's menu\n"
         "  --verify FILE       replay the journal FILE headless and check every state hash;\n"
         "                      prints one line, exit code 0 only when all matched\n"
         "  --verify-json FILE  the same, the verdict as one line of JSON\n"
         "  --race N|FILE       race a ghost: the game of row N of today's daily table (of\n"
         "                      --daily DATE's), or of the journal FILE; only daily games\n"
         "                      and races (fair games) can be raced; with --replay, the\n"
         "                      ghost beside a replayed race\n"
         "  --board URL         play the world board's game of the day (kept as a setting, so the\n"
         "                      menu offers the board's game and table from then on; off forgets\n"
         "                      it); at game over the game is sent to the board, once you said\n"
         "                      yes; with --scores, print the board's table of today\n"
         "  --autoplay-seed N   give the built-in player a hand of its own (N > 0)\n"
         "  --assist N          play at N percent of the game's speed (100, 90, 80, 70 or 60;\n"
         "                      else the settings' assist); an assisted game's score goes to\n"
         "                      a table of assisted games only\n"
         "  --assisted          with --scores or --watch, the table of assisted games\n"
         "  --comfort LIST      turn on comfort options for this run (not saved): a comma-\n"
         "                      separated list of reduce-flashing, capsule-marks, high-contrast-hud\n"
         "  --test-scene        show the renderer test scene instead of the game\n"
         "  --timings           print the start-up phases and the frame costs to stderr\n"
         "  --help              show this text\n"
         "  --version           show the version\n";
}

}  // namespace bf
