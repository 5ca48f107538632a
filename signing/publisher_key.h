// The publisher's public key as the program is built with it: an ECDSA P-256
// key in the PEM form that `openssl ec -pubout` writes (a SubjectPublicKeyInfo
// under "-----BEGIN PUBLIC KEY-----").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/system/signature_check.h"

namespace gs {

// The key of a PEM text; nullopt unless it holds exactly one PUBLIC KEY block
// whose DER is a P-256 key with an uncompressed point (the form openssl
// writes by default). Blanks and line breaks around and inside the Base64
// text are allowed.
std::optional<TP256PublicKey> P256KeyOfPem(std::string_view pem);

// The key of a DER SubjectPublicKeyInfo; nullopt unless it is an
// id-ecPublicKey on prime256v1 with an uncompressed point.
std::optional<TP256PublicKey> P256KeyOfDer(std::string_view der);

}  // namespace gs
