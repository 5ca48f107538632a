/*
 * Implements the test signer with OpenSSL. The constructor generates a P-256 key into a TKey
 * holder, PublicKeyPem writes its public half through a memory BIO, and Sign runs a one-shot
 * SHA-256 digest-sign over the message.
 */
#include "tests/support/test_signer.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <stdexcept>

namespace gs::test {

struct TTestSigner::TKey {
  EVP_PKEY* key = nullptr;
  // EVP_PKEY_free does nothing on null, so a TKey whose key generation failed needs no check here.
  ~TKey() { EVP_PKEY_free(key); }
};

TTestSigner::TTestSigner() : key_(std::make_unique<TKey>()) {
  key_->key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (!key_->key) throw std::runtime_error("no P-256 key");
}

TTestSigner::~TTestSigner() = default;

std::string TTestSigner::PublicKeyPem() const {
  BIO* memory = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(memory, key_->key);
  char* data = nullptr;
  const long size = BIO_get_mem_data(memory, &data);
  std::string pem(data, static_cast<size_t>(size));
  BIO_free(memory);
  return pem;
}

std::string TTestSigner::Sign(std::string_view message) const {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  size_t size = 0;
  std::string signature;
  // The first EVP_DigestSign passes no buffer and only sets size to the largest possible DER
  // signature; the second fills the buffer and lowers size to the real length, hence the second
  // resize.
  if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key_->key) == 1 &&
      EVP_DigestSign(context, nullptr, &size, reinterpret_cast<const unsigned char*>(message.data()),
                     message.size()) == 1) {
    signature.resize(size);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    signature.resize(size);
  }
  EVP_MD_CTX_free(context);
  if (signature.empty()) throw std::runtime_error("signing failed");
  return signature;
}

}  // namespace gs::test
