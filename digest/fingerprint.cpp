/*
 * Builds the 10-digit fingerprint from a SHA-1 digest by taking two hex digits from each of its
 * five words, at offsets that alternate between the words. FileFingerprint digests a file under
 * the hourglass, then formats the result.
 */
#include "digest/fingerprint.h"

#include "core/screen_cursor.h"
#include "digest/digest_text.h"

namespace gs {
namespace {

// Two digits of a word's 8-digit text, counting from 1 at the most significant.
void AppendDigitPair(std::string& text, uint32_t word, int first_digit) {
  const std::string digits = WordHexText(word);
  // For the word text 0A1B2C3D, a first_digit of 2 appends A1.
  text.append(digits, first_digit - 1, 2);
}

}  // namespace

std::string FingerprintText(const TSecHashDigest& digest) {
  std::string text;
  text.reserve(10);
  AppendDigitPair(text, digest.H0, 1);
  AppendDigitPair(text, digest.H1, 2);
  AppendDigitPair(text, digest.H2, 1);
  AppendDigitPair(text, digest.H3, 2);
  AppendDigitPair(text, digest.H4, 1);
  return text;
}

std::string FileFingerprint(TSecHash& sec_hash, const std::filesystem::path& path) {
  TSecHashDigest digest{};
  {
    // The scope ends right after the hash, so the cursor is reset before the text is built.
    THourglassThenDefault hourglass;
    sec_hash.HashFile(path, digest);
  }
  return FingerprintText(digest);
}

}  // namespace gs
