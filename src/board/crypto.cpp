/*
 * Wraps OpenSSL's digest, HMAC and random generator, and builds the day's seed and the start
 * tokens on top of them. One secret keys both seeds and token MACs; the text fed to the HMAC keeps
 * the two apart. A token is checked by computing its MAC again over the text before its last dot,
 * so making and checking must agree on the layout to the byte.
 */
#include "board/crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "board/text.h"

namespace board {

std::string sha256(std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!EVP_Digest(bytes.data(), bytes.size(), out, &len, EVP_sha256(), nullptr))
    throw std::runtime_error("SHA-256 failed");
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string hmacSha256(std::string_view key, std::string_view message) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (!HMAC(EVP_sha256(), key.data(), int(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
            message.size(), out, &len))
    throw std::runtime_error("HMAC-SHA256 failed");
  return std::string(reinterpret_cast<char*>(out), len);
}

std::string randomBytes(size_t count) {
  std::string out(count, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), int(count)) != 1)
    throw std::runtime_error("no secure random bytes");
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

int64_t daySeed(std::string_view secret, std::string_view date) {
  std::string mac = hmacSha256(secret, date);
  // Without the casts through uint8_t a byte of 0x80 or more could sign-extend over its
  // neighbours.
  uint32_t first = (uint32_t(uint8_t(mac[0])) << 24) | (uint32_t(uint8_t(mac[1])) << 16) |
                   (uint32_t(uint8_t(mac[2])) << 8) | uint32_t(uint8_t(mac[3]));
  // The shift leaves 0 to 2147483647: bytes 80 00 00 01 give 0x80000001, then 0x40000000.
  return int64_t(first >> 1);
}

namespace {

std::string tokenMac(std::string_view secret, std::string_view body) {
  // A label keeps a token's MAC from ever being a day's seed MAC.
  return toBase64Url(hmacSha256(secret, "token " + std::string(body)));
}

}  // namespace

std::string makeToken(std::string_view secret, std::string_view date, int64_t issuedMs) {
  std::string body = std::string(date) + "." + std::to_string(issuedMs);
  return body + "." + tokenMac(secret, body);
}

std::optional<TokenInfo> checkToken(std::string_view secret, std::string_view token) {
  if (token.size() > 200) return std::nullopt;
  // Base64url has no dot, so the last dot is where the MAC begins, whatever the body holds.
  size_t lastDot = token.rfind('.');
  if (lastDot == std::string_view::npos) return std::nullopt;
  std::string_view body = token.substr(0, lastDot);
  if (!sameSecret(token.substr(lastDot + 1), tokenMac(secret, body))) return std::nullopt;
  size_t firstDot = body.find('.');
  if (firstDot != 10) return std::nullopt;
  TokenInfo info;
  info.date = std::string(body.substr(0, 10));
  std::string_view ms = body.substr(11);
  // Fifteen digits stay far below the int64_t limit, so the sum below cannot overflow.
  if (ms.empty() || ms.size() > 15) return std::nullopt;
  for (char c : ms) {
    if (c < '0' || c > '9') return std::nullopt;
    info.issuedMs = info.issuedMs * 10 + (c - '0');
  }
  if (!isDate(info.date) || utcDate(info.issuedMs) != info.date) return std::nullopt;
  return info;
}

}  // namespace board
