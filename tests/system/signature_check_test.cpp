// The system's ECDSA P-256 check (CNG, GnuTLS under Wine; libcrypto natively) on
// a signature that openssl made, and on the same signature spoiled.
#include <gtest/gtest.h>

#include "core/system/signature_check.h"
#include "core/text.h"
#include "signing/der_signature.h"
#include "signing/publisher_key.h"

namespace gs {
namespace {

// openssl dgst -sha256 -sign key.pem over "hello", by the key below.
constexpr char kPem[] =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEJ5x3LiyUG28Jve98/fGcm/BKrMr6\n"
    "MpXPVS6CPLSlMfVneBzFKsO254YHymJniwYHnLj68s30sa+JMEj5yC/JwA==\n"
    "-----END PUBLIC KEY-----\n";
constexpr char kSignature[] =
    "3046022100a38c1278d06892aa8ffef0438c4fff8a6bd0a455c4f7f2bb936b39017061c270"
    "022100f8ca484276cf941fee2582417a6b64300aa837bb8e1c10d0ffba41723308463d";

TP256Signature Signature() {
  const auto der = BytesOfHexText(kSignature);
  const auto signature = P256SignatureOfDer(std::string(der->begin(), der->end()));
  EXPECT_TRUE(signature);
  return *signature;
}

TEST(SignatureCheck, GoodSignaturePasses) {
  EXPECT_TRUE(P256SignatureMatches(*P256KeyOfPem(kPem), "hello", Signature()));
}

TEST(SignatureCheck, SpoiledSignaturesFail) {
  const TP256PublicKey key = *P256KeyOfPem(kPem);
  EXPECT_FALSE(P256SignatureMatches(key, "hellO", Signature()));
  EXPECT_FALSE(P256SignatureMatches(key, "", Signature()));
  for (size_t at : {0u, 31u, 32u, 63u}) {
    TP256Signature flipped = Signature();
    flipped[at] ^= 0x01;
    EXPECT_FALSE(P256SignatureMatches(key, "hello", flipped)) << "byte " << at;
  }
  TP256PublicKey other = key;
  other[63] ^= 0x01;  // no longer a point on the curve
  EXPECT_FALSE(P256SignatureMatches(other, "hello", Signature()));
}

}  // namespace
}  // namespace gs
