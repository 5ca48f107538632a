#include "digest/digest_text.h"

#include "core/text.h"

namespace gs {

std::string WordHexText(uint32_t word) {
  std::string text(8, '0');
  for (int i = 7; i >= 0; --i, word >>= 4) text[i] = UpperHexDigit(word & 0xF);
  return text;
}

std::string DigestHexText(const TSecHashDigest& digest) {
  std::string text;
  for (uint32_t word : {digest.H0, digest.H1, digest.H2, digest.H3, digest.H4}) text += WordHexText(word);
  return LowerCase(text);
}

}  // namespace gs
