// Hexadecimal texts of digests.
#pragma once

#include <cstdint>
#include <string>

#include "digest/sec_hash.h"

namespace gs {

// A word as exactly 8 uppercase hexadecimal digits, zero-filled on the left.
std::string WordHexText(uint32_t word);

// The usual 40-digit lowercase text of a SHA-1 digest (as sha1sum prints it).
std::string DigestHexText(const TSecHashDigest& digest);

}  // namespace gs
