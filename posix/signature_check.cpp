/*
 * Checks ECDSA P-256 signatures over SHA-256 with libcrypto. The key's bytes become an
 * uncompressed point that is loaded as an EC key, the r||s signature is encoded as DER, and
 * EVP_DigestVerify hashes the message and checks it. A key that is no curve point, or a signature
 * that does not match, gives false; a failure to set up libcrypto raises an exception.
 */
#include "core/system/signature_check.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/exceptions.h"

namespace gs {
namespace {

// A deleter that calls the given libcrypto free function, so each pointer below is released on
// every path, exceptions included.
template <auto Free>
struct TOpenSslFree {
  template <typename Object>
  void operator()(Object* object) const { Free(object); }
};
using TPkey = std::unique_ptr<EVP_PKEY, TOpenSslFree<EVP_PKEY_free>>;
using TPkeyContext = std::unique_ptr<EVP_PKEY_CTX, TOpenSslFree<EVP_PKEY_CTX_free>>;
using TParams = std::unique_ptr<OSSL_PARAM, TOpenSslFree<OSSL_PARAM_free>>;
using TParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, TOpenSslFree<OSSL_PARAM_BLD_free>>;
using TDigestContext = std::unique_ptr<EVP_MD_CTX, TOpenSslFree<EVP_MD_CTX_free>>;
using TEcdsaSignature = std::unique_ptr<ECDSA_SIG, TOpenSslFree<ECDSA_SIG_free>>;

// The key of a curve point; nullptr when it is no point of P-256.
TPkey KeyOfPoint(const TP256PublicKey& key) {
  unsigned char point[65] = {0x04};  // uncompressed
  std::copy(key.begin(), key.end(), point + 1);
  TParamBuilder builder(OSSL_PARAM_BLD_new());
  // The group name tells libcrypto which curve the point must lie on.
  if (!builder || !OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) ||
      !OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, point, sizeof point)) {
    throw Exception(L"the system cannot check signatures");
  }
  TParams params(OSSL_PARAM_BLD_to_param(builder.get()));
  TPkeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) {
    throw Exception(L"the system cannot check signatures");
  }
  EVP_PKEY* made = nullptr;
  // A failure here means the bytes are no valid point; the caller reads that as a mismatch, not an
  // error.
  if (EVP_PKEY_fromdata(context.get(), &made, EVP_PKEY_PUBLIC_KEY, params.get()) != 1) return nullptr;
  return TPkey(made);
}

// The DER form of r||s, as libcrypto checks it.
std::string DerOf(const TP256Signature& signature) {
  TEcdsaSignature sig(ECDSA_SIG_new());
  // r is the first 32 bytes and s the next 32, each read as a big-endian number.
  BIGNUM* r = BN_bin2bn(signature.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(signature.data() + 32, 32, nullptr);
  // ECDSA_SIG_set0 takes ownership of r and s only when it succeeds, so they are freed here by
  // hand.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig.get(), r, s) != 1) {
    BN_free(r);
    BN_free(s);
    throw Exception(L"the system cannot check signatures");
  }
  // The first call only measures the DER length; the second writes into the string through out.
  const int size = i2d_ECDSA_SIG(sig.get(), nullptr);
  if (size <= 0) throw Exception(L"the system cannot check signatures");
  std::string der(static_cast<size_t>(size), '\0');
  auto* out = reinterpret_cast<unsigned char*>(der.data());
  i2d_ECDSA_SIG(sig.get(), &out);
  return der;
}

}  // namespace

bool P256SignatureMatches(const TP256PublicKey& key, std::string_view message, const TP256Signature& signature) {
  const TPkey pkey = KeyOfPoint(key);
  if (!pkey) return false;
  const std::string der = DerOf(signature);
  TDigestContext context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, pkey.get()) != 1) {
    throw Exception(L"the system cannot check signatures");
  }
  // Only 1 means a match; 0 and negative results both give false.
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(der.data()), der.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace gs
