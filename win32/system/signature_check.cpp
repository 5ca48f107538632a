// ECDSA P-256 verification through CNG (bcrypt.dll).
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "core/system/signature_check.h"

namespace gs {
namespace {

class ScopedAlgorithm {
 public:
  ScopedAlgorithm() {
    if (BCryptOpenAlgorithmProvider(&handle_, BCRYPT_ECDSA_P256_ALGORITHM, nullptr,  // default provider
                                    0) != 0) {
      handle_ = nullptr;
      throw Exception(L"ECDSA の署名を確認できません");
    }
  }
  ~ScopedAlgorithm() { BCryptCloseAlgorithmProvider(handle_, 0); }
  ScopedAlgorithm(const ScopedAlgorithm&) = delete;
  ScopedAlgorithm& operator=(const ScopedAlgorithm&) = delete;
  BCRYPT_ALG_HANDLE Get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

class ScopedKey {
 public:
  ScopedKey(BCRYPT_ALG_HANDLE algorithm, const TP256PublicKey& point) {
    std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + point.size());
    BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(point.size() / 2)};
    std::memcpy(blob.data(), &header, sizeof(header));
    std::memcpy(blob.data() + sizeof(header), point.data(), point.size());
    if (BCryptImportKeyPair(algorithm, nullptr,  // no key to decrypt the blob with
                            BCRYPT_ECCPUBLIC_BLOB, &handle_, blob.data(), static_cast<ULONG>(blob.size()),
                            0) != 0) {
      handle_ = nullptr;
    }
  }
  ~ScopedKey() {
    if (handle_) BCryptDestroyKey(handle_);
  }
  ScopedKey(const ScopedKey&) = delete;
  ScopedKey& operator=(const ScopedKey&) = delete;
  BCRYPT_KEY_HANDLE Get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

}  // namespace

bool P256SignatureMatches(const TP256PublicKey& key, std::string_view message, const TP256Signature& signature) {
  ScopedAlgorithm algorithm;
  // A point that is not on the curve cannot verify anything.
  ScopedKey imported(algorithm.Get(), key);
  if (!imported.Get()) return false;
  TSha256Digest digest = Sha256Of(message);
  TP256Signature raw = signature;
  const LONG status = BCryptVerifySignature(imported.Get(), nullptr,  // ECDSA takes no padding
                                            digest.data(), static_cast<ULONG>(digest.size()), raw.data(),
                                            static_cast<ULONG>(raw.size()), 0);
  // STATUS_INVALID_SIGNATURE, and any failure to check, is never a pass.
  return status == 0;
}

}  // namespace gs
