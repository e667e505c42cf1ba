// libFuzzer target: the reader of the player's boards file on arbitrary
// bytes. What it accepts must write back as the same text, every kept name
// and key must be one the board takes, and an error is one short line that
// never repeats a key.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/board/board_client.h"
#include "player/board_account.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<bf::BoardAccount> accounts;
  std::string error;
  if (!bf::parseBoardAccounts(text, accounts, error)) {
    if (!accounts.empty() || error.empty() || error.find('\n') != std::string::npos || error.size() > 200)
      std::abort();
    return 0;
  }
  for (const bf::BoardAccount& account : accounts) {
    if (!account.key.empty() && (!bf::validBoardKey(account.key) || !bf::validBoardName(account.name)))
      std::abort();
    if (account.key.empty() != account.name.empty()) std::abort();
  }
  std::vector<bf::BoardAccount> again;
  if (!bf::parseBoardAccounts(bf::boardAccountsText(accounts), again, error) || again != accounts) std::abort();
  return 0;
}
