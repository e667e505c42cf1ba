/*
 * Converts bytes, names and dates into the forms the board stores, compares and prints. The
 * functions share no state, and those that can reject their input return an empty optional. Names
 * pass through trim() both when they are accepted and when their comparison key is made, so
 * surrounding blanks never tell two names apart. Dates go through parseDate(), which accepts real
 * calendar days only, and come back as text through utcDate(). The journal hash skips the header,
 * then uses SHA-256 and toHex().
 */
#include "board/text.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "board/crypto.h"

namespace board {

std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string toBase64Url(std::string_view bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  size_t i = 0;
  // Each three bytes become four characters of six bits: "Man" is 0x4d616e and gives "TWFu".
  for (; i + 2 < bytes.size(); i += 3) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8) | uint8_t(bytes[i + 2]);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
    out += alphabet[v & 63];
  }
  // The tail is written without '=' padding: one byte left gives two characters ("M" becomes
  // "TQ"), two bytes give three.
  if (i + 1 == bytes.size()) {
    uint32_t v = uint8_t(bytes[i]) << 16;
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
  } else if (i + 2 == bytes.size()) {
    uint32_t v = (uint8_t(bytes[i]) << 16) | (uint8_t(bytes[i + 1]) << 8);
    out += alphabet[v >> 18];
    out += alphabet[(v >> 12) & 63];
    out += alphabet[(v >> 6) & 63];
  }
  return out;
}

std::string quoteForLog(std::string_view text, size_t limit) {
  std::string out = "\"";
  size_t shown = 0;
  for (unsigned char c : text) {
    // The limit counts input bytes, not printed ones, so a byte shown as \x0a uses up one. Text of
    // exactly `limit` bytes gets no dots, as the test runs only when another byte follows.
    if (shown >= limit) {
      out += "...";
      break;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += char(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      out += buf;
    }
    ++shown;
  }
  out += '"';
  return out;
}

std::string escapeHtml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass over the input, so the '&' of an entity just written is not escaped again.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The code points of UTF-8 text, or none when it is not well-formed.
std::optional<size_t> countCodePoints(std::string_view s, bool& hasControl) {
  size_t count = 0;
  hasControl = false;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    uint32_t cp = 0;
    size_t len = 0;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xe0) == 0xc0) {
      cp = c & 0x1f;
      len = 2;
    } else if ((c & 0xf0) == 0xe0) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c & 0xf8) == 0xf0) {
      cp = c & 0x07;
      len = 4;
    } else {
      return std::nullopt;
    }
    // Checked before the continuation bytes are read, so a sequence cut off at the end is
    // rejected, not read past.
    if (i + len > s.size()) return std::nullopt;
    for (size_t k = 1; k < len; ++k) {
      unsigned char d = s[i + k];
      if ((d & 0xc0) != 0x80) return std::nullopt;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
      cp = (cp << 6) | (d & 0x3f);
    }
    // Overlong forms, surrogates and code points past Unicode's end.
    static const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // The least value for each length catches overlong forms: C0 80 decodes to 0, below the 0x80
    // that two bytes must reach.
    if (cp < least[len] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) return std::nullopt;
    // Besides the ASCII controls this flags DEL, the C1 range and the Unicode line and paragraph
    // separators. The text still counts as well-formed; cleanName() does the refusing.
    if (cp < 0x20 || (cp >= 0x7f && cp < 0xa0) || cp == 0x2028 || cp == 0x2029) hasControl = true;
    i += len;
    ++count;
  }
  return count;
}

}  // namespace

std::optional<std::string> cleanName(std::string_view raw) {
  std::string_view name = trim(raw);
  bool control = false;
  std::optional<size_t> count = countCodePoints(name, control);
  // The limit is in code points, so sixteen two-byte letters pass, while a combining mark counts
  // as one of its own.
  if (!count || *count == 0 || *count > 16 || control) return std::nullopt;
  return std::string(name);
}

std::string nameKey(std::string_view name) {
  std::string out(trim(name));
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string utcDate(int64_t ms) {
  time_t seconds = time_t(ms / 1000);
  // Division rounds toward zero, so -1 ms would land on 1970-01-01; the step back gives
  // 1969-12-31.
  if (ms < 0 && ms % 1000) --seconds;
  struct tm tm {};
  gmtime_r(&seconds, &tm);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", (tm.tm_year + 1900) % 10000, (tm.tm_mon + 1) % 100, tm.tm_mday % 100);
  return buf;
}

namespace {

std::optional<struct tm> parseDate(std::string_view date) {
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
  for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (date[i] < '0' || date[i] > '9') return std::nullopt;
  auto num = [&](size_t from, size_t len) {
    int v = 0;
    for (size_t i = from; i < from + len; ++i) v = v * 10 + (date[i] - '0');
    return v;
  };
  struct tm tm {};
  tm.tm_year = num(0, 4) - 1900;
  tm.tm_mon = num(5, 2) - 1;
  tm.tm_mday = num(8, 2);
  // At noon no whole date maps to the time -1, so that result of timegm can only mean failure.
  tm.tm_hour = 12;
  // timegm normalizes the copy it is given: 2023-02-30 turns into March 2, no longer matches, and
  // is rejected.
  struct tm check = tm;
  if (timegm(&check) == -1 || check.tm_mday != tm.tm_mday || check.tm_mon != tm.tm_mon ||
      check.tm_year != tm.tm_year)
    return std::nullopt;
  return tm;
}

}  // namespace

bool isDate(std::string_view date) { return parseDate(date).has_value(); }

std::optional<std::string> previousDate(std::string_view date) {
  std::optional<struct tm> tm = parseDate(date);
  if (!tm) return std::nullopt;
  // Noon less 86400 seconds is noon of the day before, as UTC days here have equal length:
  // 2024-03-01 gives 2024-02-29.
  time_t t = timegm(&*tm) - 86400;
  return utcDate(int64_t(t) * 1000);
}

std::string streamHash(std::string_view journal) {
  size_t at = 0;
  std::string_view rest = journal;
  while (at < journal.size()) {
    size_t end = journal.find('\n', at);
    std::string_view line = journal.substr(at, end == std::string_view::npos ? journal.size() - at : end - at);
    if (line.substr(0, 10) == "variables " || line == "variables" || line == "variables\r") {
      // The first such line decides. If no newline follows it, the hash is that of empty input.
      rest = end == std::string_view::npos ? std::string_view() : journal.substr(end + 1);
      break;
    }
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return toHex(sha256(rest));
}

}  // namespace board
