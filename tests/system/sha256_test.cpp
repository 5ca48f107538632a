// The system's SHA-256 (CNG under Wine, libcrypto natively).
#include "core/system/sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace gs {
namespace {

// Hex text of the 32 digest bytes, in the lower-case form the expected digests are written in.
std::string Hex(const TSha256Digest& digest) { return HexText(digest.data(), digest.size()); }

// The 56-byte message leaves no room in its first 64-byte block for padding and length, so it
// forces a second block.
TEST(Sha256, KnownAnswersWholeAndInPieces) {
  const struct {
    const char* name;
    std::string message;
    const char* digest;
  } cases[] = {
      {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"56 bytes", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"a million a", std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Hex(Sha256Of(c.message)), c.digest);
    // The million-byte case is only hashed whole; splitting it at every position would mean a
    // million incremental runs.
    if (c.message.size() > 100) continue;
    TSha256 sha256;
    // Each split feeds the message as two Updates, with an empty first part at 0 and an empty
    // second part at the end; the same TSha256 is reused, so Finish must leave it ready for a new
    // message.
    for (size_t split = 0; split <= c.message.size(); ++split) {
      sha256.Update(c.message.data(), split);
      sha256.Update(c.message.data() + split, c.message.size() - split);
      EXPECT_EQ(Hex(sha256.Finish()), c.digest) << "split at " << split;
    }
  }
}

}  // namespace
}  // namespace gs
