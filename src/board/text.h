// Small text helpers of the board: hex and base64url, escaping for the log and
// for pages, player names, UTC dates and the hash of a journal's input stream.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace board {

std::string toHex(std::string_view bytes);
std::string toBase64Url(std::string_view bytes);

// A string from outside made safe for one log line: printable ASCII kept,
// '"' and '\' escaped, everything else as \xNN, cut to `limit` characters with "...".
std::string quoteForLog(std::string_view text, size_t limit = 120);
// For HTML text and attribute values.
std::string escapeHtml(std::string_view text);

// A player's name as given, trimmed of surrounding spaces; none when it is
// empty, longer than 16 characters, not valid UTF-8 or holds a control character.
std::optional<std::string> cleanName(std::string_view raw);
// The form two names are compared in: trimmed, ASCII letters folded to lower case.
std::string nameKey(std::string_view name);

// Milliseconds since the epoch, from the real-time clock.
int64_t nowMs();
// "YYYY-MM-DD" of the UTC day holding the time.
std::string utcDate(int64_t ms);
// The date before a "YYYY-MM-DD"; none when the text is no real date.
std::optional<std::string> previousDate(std::string_view date);
bool isDate(std::string_view date);

// SHA-256 (hex) of everything after the journal's "variables ..." line: the
// answers and hashes of the game, not its header. A journal with no such
// line is hashed whole.
std::string streamHash(std::string_view journal);

}  // namespace board
