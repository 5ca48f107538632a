// Fingerprints: the 10-digit texts by which the update information names the
// expected content of a file.
#pragma once

#include <filesystem>
#include <string>

#include "digest/sec_hash.h"

namespace gs {

// The fingerprint of a digest: 10 uppercase hexadecimal digits, two from each
// word's 8-digit text: digits 1-2 of H0, 2-3 of H1, 1-2 of H2, 2-3 of H3 and
// 1-2 of H4. Leading zeros count. Given as ASCII bytes, as the update
// information file's lines are compared as bytes.
std::string FingerprintText(const TSecHashDigest& digest);

// The fingerprint of the file's current content, digested by sec_hash under
// the hourglass cursor. Leaves the default cursor showing afterwards, whether
// it returns or raises, whatever cursor showed before. The exceptions of
// TSecHash::HashFile pass through unchanged.
std::string FileFingerprint(TSecHash& sec_hash, const std::filesystem::path& path);

}  // namespace gs
