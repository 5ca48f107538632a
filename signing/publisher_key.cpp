#include "signing/publisher_key.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace gs {
namespace {

constexpr std::string_view kBegin = "-----BEGIN PUBLIC KEY-----";
constexpr std::string_view kEnd = "-----END PUBLIC KEY-----";

// A P-256 key in DER has one layout only: SEQUENCE { SEQUENCE { OID
// id-ecPublicKey, OID prime256v1 }, BIT STRING { 0 unused bits, 04, X, Y } }.
// Comparing with its fixed head is a complete check of its structure.
constexpr uint8_t kP256KeyHead[] = {
    0x30, 0x59,                                                  // SEQUENCE, 89 bytes
    0x30, 0x13,                                                  // SEQUENCE, 19 bytes
    0x06, 0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01,        // OID 1.2.840.10045.2.1
    0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,  // OID 1.2.840.10045.3.1.7
    0x03, 0x42, 0x00,                                            // BIT STRING, 66 bytes, 0 unused
    0x04,                                                        // uncompressed point
};
constexpr size_t kP256KeyDerSize = sizeof(kP256KeyHead) + 64;

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Strict Base64: whole groups of four, padding only at the end, blanks skipped.
std::optional<std::string> Base64Decode(std::string_view text) {
  std::string digits;
  for (char c : text) {
    if (!IsSpace(c)) digits.push_back(c);
  }
  if (digits.empty() || digits.size() % 4 != 0) return std::nullopt;
  size_t padding = 0;
  while (padding < 2 && digits[digits.size() - 1 - padding] == '=') ++padding;
  std::string bytes;
  uint32_t group = 0;
  for (size_t i = 0; i < digits.size() - padding; ++i) {
    const int value = Base64Value(digits[i]);
    if (value < 0) return std::nullopt;
    group = group << 6 | static_cast<uint32_t>(value);
    if (i % 4 == 3) {
      bytes.push_back(static_cast<char>(group >> 16));
      bytes.push_back(static_cast<char>(group >> 8));
      bytes.push_back(static_cast<char>(group));
      group = 0;
    }
  }
  if (padding == 2) {
    bytes.push_back(static_cast<char>(group >> 4));
  } else if (padding == 1) {
    bytes.push_back(static_cast<char>(group >> 10));
    bytes.push_back(static_cast<char>(group >> 2));
  }
  return bytes;
}

}  // namespace

std::optional<TP256PublicKey> P256KeyOfDer(std::string_view der) {
  if (der.size() != kP256KeyDerSize ||
      std::memcmp(der.data(), kP256KeyHead, sizeof(kP256KeyHead)) != 0) {
    return std::nullopt;
  }
  TP256PublicKey key{};
  std::memcpy(key.data(), der.data() + sizeof(kP256KeyHead), key.size());
  return key;
}

std::optional<TP256PublicKey> P256KeyOfPem(std::string_view pem) {
  const size_t begin = pem.find(kBegin);
  if (begin == std::string_view::npos) return std::nullopt;
  const size_t body = begin + kBegin.size();
  const size_t end = pem.find(kEnd, body);
  if (end == std::string_view::npos) return std::nullopt;
  // One key only: a second block would leave it unclear which one counts.
  if (pem.find(kBegin, body) != std::string_view::npos) return std::nullopt;
  const std::optional<std::string> der = Base64Decode(pem.substr(body, end - body));
  if (!der) return std::nullopt;
  return P256KeyOfDer(*der);
}

}  // namespace gs
