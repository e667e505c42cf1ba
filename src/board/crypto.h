// The board's secrets at work: hashes, MACs, random keys, the day's seed and
// the start tokens, all from OpenSSL.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

std::string sha256(std::string_view bytes);  // 32 raw bytes
std::string hmacSha256(std::string_view key, std::string_view message);  // 32 raw bytes
// Bytes from the system's secure generator; throws when it has none.
std::string randomBytes(size_t count);
// Compares two strings in time that does not depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// The day's seed: the first 31 bits of HMAC-SHA256(secret, "YYYY-MM-DD").
int64_t daySeed(std::string_view secret, std::string_view date);

// A start token: "DATE.ISSUED_MS.MAC" with the MAC in base64url, only
// characters a journal's token line takes ([A-Za-z0-9._~-]).
std::string makeToken(std::string_view secret, std::string_view date, int64_t issuedMs);
struct TokenInfo {
  std::string date;
  int64_t issuedMs = 0;
};
// The token's date and time when its MAC is the board's and its parts are
// well-formed (its date the UTC date of its time); none otherwise.
std::optional<TokenInfo> checkToken(std::string_view secret, std::string_view token);

}  // namespace board
