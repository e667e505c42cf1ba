// The man page and --help name the same options.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include <cstdio>

namespace {

// Collects the option names from the man page and from the program's own --help and requires the
// two sets to be equal, so an option added to one alone fails. Sets drop order and repeats, which
// may differ.
std::set<std::string> optionsIn(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator();
       ++it)
    found.insert((*it)[1].str());
  return found;
}

TEST(ManPage, ListsTheOptionsOfHelp) {
  std::ifstream file(std::string(BRICKFALL_SOURCE_DIR) + "/dist/brickfall.6");
  ASSERT_TRUE(file) << "dist/brickfall.6 missing";
  std::stringstream page;
  page << file.rdbuf();
  // Option entries: ".B \-\-name" or ".BI \-\-name ..." (dashes escaped in roff).
  std::string roff = std::regex_replace(page.str(), std::regex(R"(\\-)"), "-");
  // Only a name straight after .B or .BI at the start of a line counts, so mentions in running
  // text are left out.
  const auto inPage = optionsIn(roff, std::regex(R"(\n\.BI? (--[a-z-]+))"));
  std::string help;
  std::FILE* pipe = popen((std::string("'") + BRICKFALL_BINARY + "' --help").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) help.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  const auto inHelp = optionsIn(help, std::regex(R"(\n  (--[a-z-]+))"));
  EXPECT_GE(inHelp.size(), 10u);
  EXPECT_EQ(inPage, inHelp);
}

}  // namespace
