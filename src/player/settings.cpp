#include "player/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/safe_file.h"

namespace bf {
namespace {

constexpr const char* kHeader = "brickfall settings 1";

}  // namespace

std::string settingsText(const Settings& s) {
  return std::string(kHeader) + "\nmusic " + (s.musicOn ? "on" : "off") + "\neffects " +
         (s.effectsOn ? "on" : "off") + "\nvolume " + std::to_string(s.volume) + "\nscreen " +
         (s.fullScreen ? "full" : "window") + "\n";
}

bool parseSettings(const std::string& text, Settings& settings, std::string& error) {
  Settings read;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  auto fail = [&](const std::string& what) {
    error = "line " + std::to_string(number) + ": " + what;
    settings = Settings{};
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (number == 1) {
      if (line != kHeader) return fail("not a brickfall settings file");
      continue;
    }
    if (line.empty()) continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "music" && (value == "on" || value == "off")) {
      read.musicOn = value == "on";
    } else if (key == "effects" && (value == "on" || value == "off")) {
      read.effectsOn = value == "on";
    } else if (key == "screen" && (value == "full" || value == "window")) {
      read.fullScreen = value == "full";
    } else if (key == "volume" && !value.empty() && value.size() <= 3 &&
               value.find_first_not_of("0123456789") == std::string::npos &&
               std::atoi(value.c_str()) <= 100) {
      read.volume = std::atoi(value.c_str());
    } else {
      return fail("not understood: " + line.substr(0, 40));
    }
  }
  if (number == 0) return fail("empty file");
  settings = read;
  return true;
}

std::string defaultSettingsPath() {
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  if (configHome && configHome[0] == '/') return std::string(configHome) + "/brickfall/settings";
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config/brickfall/settings";
  return "";
}

Settings loadSettings(const std::string& path, std::string& warning) {
  Settings settings;
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec)) return settings;
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  std::string error;
  if (!parseSettings(text.str(), settings, error))
    warning = "brickfall: ignoring the settings in " + path + " (" + error + ")";
  return settings;
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& warning) {
  if (path.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  std::string error;
  if (ec || !writeFileSafely(path, settingsText(settings), &error)) {
    warning = "brickfall: cannot save the settings: " + (ec ? path + ": " + ec.message() : error);
    return false;
  }
  return true;
}

}  // namespace bf
