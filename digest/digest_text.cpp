#include "digest/digest_text.h"

#include <array>

#include "core/text.h"

namespace gs {
namespace {

// The word's four bytes, most significant first, as the digest writes them.
void PutBigEndian(uint32_t word, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(word >> (24 - 8 * i));
}

}  // namespace

std::string WordHexText(uint32_t word) {
  uint8_t bytes[4];
  PutBigEndian(word, bytes);
  return UpperCase(HexText(bytes, sizeof bytes));
}

std::string DigestHexText(const TSecHashDigest& digest) {
  std::array<uint8_t, 20> bytes;
  const uint32_t words[] = {digest.H0, digest.H1, digest.H2, digest.H3, digest.H4};
  for (size_t i = 0; i < 5; ++i) PutBigEndian(words[i], bytes.data() + 4 * i);
  return HexText(bytes.data(), bytes.size());
}

}  // namespace gs
