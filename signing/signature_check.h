// Checking the publisher's signature with the system's own cryptography.
#pragma once

#include <string_view>

#include "signing/der_signature.h"
#include "signing/publisher_key.h"

namespace gs {

// True when signature is a valid ECDSA P-256 signature by key over the
// SHA-256 digest of message. Raises Exception when the system cannot check
// signatures at all (so that this is never taken for a bad signature).
bool P256SignatureMatches(const TP256PublicKey& key, std::string_view message, const TP256Signature& signature);

}  // namespace gs
