// libFuzzer target: the readers of the player's own files on arbitrary bytes.
// The first byte picks the reader (settings or score table); what either
// accepts must write back as text that reads to the same thing, and a name the
// table keeps is already clean.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "player/high_scores.h"
#include "player/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string error;
  if (data[0] & 1) {
    bf::Settings settings;
    if (bf::parseSettings(text, settings, error)) {
      bf::Settings again;
      if (!bf::parseSettings(bf::settingsText(settings), again, error) || !(again == settings)) std::abort();
    } else if (error.find('\n') != std::string::npos || error.size() > 200) {
      std::abort();
    }
    return 0;
  }
  const auto table = bf::ScoreTable::parse(text, error);
  if (!table) {
    if (error.find('\n') != std::string::npos || error.size() > 200) std::abort();
    return 0;
  }
  for (const bf::ScoreEntry& entry : table->entries())
    if (bf::cleanScoreName(entry.name) != entry.name) std::abort();
  const auto again = bf::ScoreTable::parse(table->toText(), error);
  if (!again || again->toText() != table->toText()) std::abort();
  return 0;
}
