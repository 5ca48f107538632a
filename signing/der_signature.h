// The ECDSA signature that `openssl dgst -sha256 -sign` writes: DER of
// SEQUENCE { INTEGER r, INTEGER s }. CNG takes r and s as two 32-byte
// big-endian numbers one after the other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/system/signature_check.h"

namespace gs {

// r||s of a DER signature on P-256; nullopt unless the bytes are exactly one
// strict DER SEQUENCE of two positive, minimally encoded INTEGERs of at most
// 32 significant bytes each, with nothing after it.
std::optional<TP256Signature> P256SignatureOfDer(std::string_view der);

}  // namespace gs
