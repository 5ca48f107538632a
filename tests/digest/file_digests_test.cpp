// A file's size, SHA-1 and SHA-256 from one read, for sizes around the read
// buffer's and the block's edges.
#include <gtest/gtest.h>

#include "core/text.h"
#include "digest/digest_text.h"
#include "digest/file_digests.h"
#include "tests/support/reference_sha1.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

TEST(FileDigests, AgreeWithWholeMessageDigests) {
  test::TempFolder folder;
  TSecHash sec_hash;
  for (size_t size : {size_t{0}, size_t{55}, size_t{64}, size_t{1000}, TSecHash::kReadSize - 1, TSecHash::kReadSize,
                      TSecHash::kReadSize + 65, 3 * TSecHash::kReadSize + 7}) {
    SCOPED_TRACE(size);
    const std::string bytes = test::RandomBytes(size, static_cast<uint32_t>(size));
    const auto path = folder.WriteFile("f.bin", bytes);
    const TFileDigests digests = ReadFileDigests(sec_hash, path);
    EXPECT_EQ(digests.size, size);
    EXPECT_EQ(digests.sha256, Sha256Of(bytes));
    EXPECT_EQ(DigestHexText(digests.sha1), test::ReferenceSha1Hex(path));
  }
}

}  // namespace
}  // namespace gs
