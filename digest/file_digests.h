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

// Reads the file once through sec_hash; every piece read also goes to
// SHA-256, on a second thread, so the two digests run side by side. Returns
// when both are done. Raises what TSecHash::HashFile raises.
TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path);

}  // namespace gs
