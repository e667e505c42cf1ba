/*
 * Turns the player's settings into lines of text and back, and keeps that text in one small file.
 * Two tables tie each word or number line to a Settings member, so the writer and the parser work
 * from the same keys, words and ranges. Loading finds the file, reads it up to a size limit and
 * parses it into a scratch copy that replaces the caller's settings only when the whole text is
 * good. Saving builds the full text first and then hands it to the file writer.
 */
#include "player/settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "platform/bounded_read.h"
#include "platform/key_names.h"
#include "platform/outside_text.h"
#include "platform/safe_file.h"

namespace bf {
namespace {

// Written at the top of every saved file, so a file read under an older header becomes version 3
// at its next save.
constexpr const char* kHeader = "brickfall settings 3";
// Older files are read too; what they lack keeps its default.
constexpr const char* kOlderHeaders[] = {"brickfall settings 1", "brickfall settings 2"};
// A settings file is a score of short lines; anything much larger is not ours.
constexpr size_t kMaxSettingsBytes = 4096;
// The longest message about a bad settings file, in bytes.
constexpr size_t kErrorMaxBytes = 200;

// Lines that are one of two words.
struct Choice {
  const char* key;
  // A pointer to the member, so one loop can read or write whichever setting the line names.
  bool Settings::*field;
  const char* yes;
  const char* no;
};
constexpr Choice kChoices[] = {
    {"music", &Settings::musicOn, "on", "off"},
    {"effects", &Settings::effectsOn, "on", "off"},
    {"screen", &Settings::fullScreen, "full", "window"},
    {"mouse-mode", &Settings::relativeMouse, "relative", "absolute"},
    {"reduce-flashing", &Settings::reduceFlashing, "on", "off"},
    {"capsule-marks", &Settings::capsuleMarks, "on", "off"},
    {"high-contrast-hud", &Settings::highContrastHud, "on", "off"},
    {"race-best", &Settings::raceBest, "on", "off"},
};

// Lines that are a whole number within a range.
struct Number {
  const char* key;
  int Settings::*field;
  int least;
  int most;
  int step = 1;  // the value is a multiple of it
};
constexpr Number kNumbers[] = {
    {"volume", &Settings::volume, 0, 100},
    {"music-volume", &Settings::musicVolume, 0, 100},
    {"effects-volume", &Settings::effectsVolume, 0, 100},
    {"mouse-sensitivity", &Settings::mouseSensitivity, 25, 400},
    {"paddle-speed", &Settings::paddleSpeed, 50, 200},
    {"assist", &Settings::assist, 60, 100, 10},
};

// The lines in the order they are written.
constexpr const char* kOrder[] = {"music",          "effects",           "volume",
                                  "screen",         "music-volume",      "effects-volume",
                                  "mouse-sensitivity", "mouse-mode",     "paddle-speed",
                                  "reduce-flashing", "capsule-marks",    "high-contrast-hud",
                                  "assist",         "race-best",       "board"};

// Leaves `number` untouched on failure, so the caller can pass the setting itself. With assist's
// row (60, 100, step 10), "80" is stored, while "85" fails on its remainder of 5 and "50" on the
// range.
bool readNumber(const std::string& value, int least, int most, int step, int& number) {
  // At most three digits, so atoi cannot overflow; a sign, a space or a decimal point is refused
  // here too.
  if (value.empty() || value.size() > 3 || value.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const int read = std::atoi(value.c_str());
  if (read < least || read > most || read % step != 0) return false;
  number = read;
  return true;
}

}  // namespace

bool storableBoardUrl(std::string_view url) {
  if (url.size() > kBoardUrlMax || !(url.starts_with("http://") || url.starts_with("https://"))) return false;
  // The cast matters where char is signed: byte 0xC3 would compare as -61 and be refused as a
  // control character, but as 195 it passes.
  return std::none_of(url.begin(), url.end(),
                      [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
}

std::string settingsText(const Settings& s) {
  std::string text = std::string(kHeader) + "\n";
  // The order comes from kOrder alone: a key that is in a table but not in kOrder would be parsed
  // yet never written.
  for (const char* key : kOrder) {
    const std::string name = key;
    for (const Choice& c : kChoices)
      if (name == c.key) text += name + " " + (s.*c.field ? c.yes : c.no) + "\n";
    for (const Number& n : kNumbers)
      if (name == n.key) text += name + " " + std::to_string(s.*n.field) + "\n";
    if (name == "board") text += "board " + (s.boardUrl.empty() ? std::string("off") : s.boardUrl) + "\n";
  }
  for (const KeyBindingLine& k : kKeyBindingLines)
    text += std::string(k.setting) + " " + s.keys.*k.field + "\n";
  return text;
}

bool parseSettings(const std::string& text, Settings& settings, std::string& error) {
  Settings read;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    // One short line whatever the file holds: quoted text of wide characters
    // (up to four bytes each) is cut at a character's start.
    if (error.size() > kErrorMaxBytes) {
      // Leaves three bytes for the dots. If byte 197 is the second byte of a character, the cut
      // moves back to 196 and the whole character goes, giving 199 bytes in all.
      size_t cut = kErrorMaxBytes - 3;
      while (cut > 0 && (static_cast<unsigned char>(error[cut]) & 0xC0) == 0x80) --cut;
      error = error.substr(0, cut) + "...";
    }
    // Whatever the caller passed in is lost on failure; it gets plain defaults, not the lines read
    // so far.
    settings = Settings{};
    return false;
  };
  // The line each binding was read from, for a key bound twice.
  int bindingLine[std::size(kKeyBindingLines)] = {};
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != kHeader && std::find(std::begin(kOlderHeaders), std::end(kOlderHeaders), line) ==
                                 std::end(kOlderHeaders))
        return fail("not a brickfall settings file");
      continue;
    }
    if (line.empty()) continue;
    // Only the first space divides the line, so a value such as "Left Shift" stays whole. A line
    // without a space gets an empty value.
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    bool understood = false;
    for (const Choice& c : kChoices) {
      if (key == c.key && (value == c.yes || value == c.no)) {
        read.*c.field = value == c.yes;
        understood = true;
      }
    }
    // When a key appears twice, the later line wins.
    for (const Number& n : kNumbers)
      if (key == n.key && readNumber(value, n.least, n.most, n.step, read.*n.field)) understood = true;
    if (key == "board" && (value == "off" || storableBoardUrl(value))) {
      read.boardUrl = value == "off" ? "" : value;
      understood = true;
    }
    for (size_t k = 0; k < std::size(kKeyBindingLines); ++k) {
      if (key != kKeyBindingLines[k].setting) continue;
      const std::string name = canonicalKeyName(value);
      if (const std::string problem = keyNameProblem(name); !problem.empty())
        return fail(problem + " in " + quotedText(line));
      // Stored in its canonical form, because the check for double bindings below compares plain
      // strings.
      read.keys.*kKeyBindingLines[k].field = name;
      bindingLine[k] = number;
      understood = true;
    }
    if (!understood) return fail("not understood: " + quotedText(line));
  }
  if (number == 0) return fail("empty file");
  // One key for two actions: refused at the later of their lines.
  for (size_t k = 0; k < std::size(kKeyBindingLines); ++k) {
    // Runs after all lines are read, so a binding can also clash with a default that the file
    // never mentions, and two lines may swap keys in either order.
    for (size_t j = 0; j < k; ++j) {
      const std::string& name = read.keys.*kKeyBindingLines[k].field;
      if (name != read.keys.*kKeyBindingLines[j].field) continue;
      number = std::max(bindingLine[k], bindingLine[j]);
      return fail(quotedText(name) + " bound to both " + kKeyBindingLines[j].setting + " and " +
                  kKeyBindingLines[k].setting);
    }
  }
  settings = read;
  return true;
}

std::string defaultSettingsPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // Only an absolute path counts; a relative or empty XDG_CONFIG_HOME falls through to HOME.
  if (configHome && configHome[0] == '/') return std::string(configHome) + "/brickfall/settings";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/brickfall/settings";
  return "";
}

Settings loadSettings(const std::string& path, std::string& warning) {
  Settings settings;
  std::error_code ec;
  // With `ec` given, exists() reports a failed lookup as false instead of throwing, so that case
  // also yields the defaults without a warning.
  if (path.empty() || !std::filesystem::exists(path, ec)) return settings;
  std::string text, error;
  if (!readFileBounded(path, kMaxSettingsBytes, text, error) || !parseSettings(text, settings, error))
    warning = "brickfall: ignoring the settings in " + shownText(path, kPathShownMax) + " (" + error + ")";
  return settings;
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& warning) {
  // No path means nothing to save to: false, with `warning` left as it was.
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string error;
  // A folder that could not be made skips the write, and the message then comes from `ec` instead
  // of `error`.
  if (ec || !writeFileSafely(path, settingsText(settings), &error)) {
    warning = "brickfall: cannot save the settings: " +
              shownText(ec ? path + ": " + ec.message() : error, kPathShownMax);
    return false;
  }
  return true;
}

}  // namespace bf
