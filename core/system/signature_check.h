// Checking the publisher's signature with the system's own cryptography.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace gs {

// The curve point of a P-256 public key: X then Y, 32 bytes each, big-endian.
using TP256PublicKey = std::array<uint8_t, 64>;

// An ECDSA signature on P-256 as r then s, 32 bytes each, big-endian.
using TP256Signature = std::array<uint8_t, 64>;

// True when signature is a valid ECDSA P-256 signature by key over the
// SHA-256 digest of message. Raises Exception when the system cannot check
// signatures at all (so that this is never taken for a bad signature).
bool P256SignatureMatches(const TP256PublicKey& key, std::string_view message, const TP256Signature& signature);

}  // namespace gs
