// A file's size, SHA-1 digest (for its fingerprint) and SHA-256 digest, all
// from one read of the file.
#pragma once

#include <cstdint>
#include <filesystem>

#include "core/system/sha256.h"
#include "digest/sec_hash.h"

namespace gs {

struct TFileDigests {
  uint64_t size = 0;
  TSecHashDigest sha1{};
  TSha256Digest sha256{};
};

// Reads the file once through sec_hash's file loop (TSecHash::FeedFile), which
// hands every piece to the SHA-1 digest of sec_hash and to SHA-256 on a second
// thread, so the two digests run side by side. Returns when both are done.
// Starts a new message in sec_hash. The cursor and the exceptions are those
// of TSecHash::HashFile.
TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path);

// The same under the hourglass cursor, for a check the user waits for. Leaves
// the default cursor showing afterwards, whether it returns or raises,
// whatever cursor showed before. The exceptions of TSecHash::HashFile pass
// through unchanged.
TFileDigests FileDigests(TSecHash& sec_hash, const std::filesystem::path& path);

}  // namespace gs
