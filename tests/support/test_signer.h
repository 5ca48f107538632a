// A publisher's key pair made for one test, signing as `openssl dgst -sha256
// -sign` does: tests of signed update information sign their own files.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace gs::test {

class TTestSigner {
 public:
  // A fresh ECDSA P-256 key pair.
  TTestSigner();
  ~TTestSigner();
  TTestSigner(const TTestSigner&) = delete;
  TTestSigner& operator=(const TTestSigner&) = delete;

  // The public key as `openssl ec -pubout` writes it.
  std::string PublicKeyPem() const;
  // The DER signature of message's SHA-256.
  std::string Sign(std::string_view message) const;

 private:
  struct TKey;
  std::unique_ptr<TKey> key_;
};

}  // namespace gs::test
