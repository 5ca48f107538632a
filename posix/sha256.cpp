// SHA-256 through OpenSSL's libcrypto, for the native builds.
#include <openssl/evp.h>

#include "core/exceptions.h"
#include "core/system/sha256.h"

namespace gs {

// Computes SHA-256 digests through libcrypto's EVP interface. The constructor sets up one digest
// context, Update feeds it bytes, and Finish returns the digest and then starts the context over,
// so the same object can hash the next message. Every failure raises an exception.
struct TSha256::TContext {
  EVP_MD_CTX* md = nullptr;
  ~TContext() { EVP_MD_CTX_free(md); }
};

TSha256::TSha256() : context_(std::make_unique<TContext>()) {
  context_->md = EVP_MD_CTX_new();
  if (!context_->md || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
    throw Exception(L"SHA-256 を使えません");
  }
}

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, size_t size) {
  if (EVP_DigestUpdate(context_->md, data, size) != 1) throw Exception(L"SHA-256 を計算できません");
}

TSha256Digest TSha256::Finish() {
  TSha256Digest digest{};
  unsigned int length = 0;
  // The length is checked against the array before the context is reset.
  if (EVP_DigestFinal_ex(context_->md, digest.data(), &length) != 1 || length != digest.size() ||
      EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1) {
    throw Exception(L"SHA-256 を計算できません");
  }
  return digest;
}

}  // namespace gs
