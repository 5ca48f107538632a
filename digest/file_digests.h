// A file's size, SHA-1 digest (for its fingerprint) and SHA-256 digest, all
// from one read of the file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "core/system/sha256.h"
#include "digest/digest_input.h"
#include "digest/sec_hash.h"

namespace gs {

// The size and the digests known of one content. A reading takes only the
// digests its caller needs (the fingerprint's SHA-1, the signed lines'
// SHA-256); the others stay unknown.
struct TFileDigests {
  uint64_t size = 0;
  std::optional<TSecHashDigest> sha1;
  std::optional<TSha256Digest> sha256;

  friend bool operator==(const TFileDigests&, const TFileDigests&) = default;
};

// Which digests a reading takes.
struct TDigestKinds {
  bool sha1 = false;
  bool sha256 = false;

  // Whether digests hold every kind asked for.
  bool CoveredBy(const TFileDigests& digests) const {
    return (!sha1 || digests.sha1) && (!sha256 || digests.sha256);
  }
};

// Both digests. Reads the file once through sec_hash's file loop (TSecHash::FeedFile), which
// hands every piece to the SHA-1 digest of sec_hash and to SHA-256 on a second
// thread, so the two digests run side by side. Returns when both are done.
// Starts a new message in sec_hash. The cursor and the exceptions are those
// of TSecHash::HashFile.
// With also_fed, every piece read goes to it too, after the digests, so that
// one read serves something more (a chunk index's cuts).
TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path,
                             TDigestInput* also_fed = nullptr);

// The same under the hourglass cursor, for a check the user waits for. Leaves
// the default cursor showing afterwards, whether it returns or raises,
// whatever cursor showed before. The exceptions of TSecHash::HashFile pass
// through unchanged.
TFileDigests FileDigests(TSecHash& sec_hash, const std::filesystem::path& path);

}  // namespace gs
