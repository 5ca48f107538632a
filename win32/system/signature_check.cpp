// ECDSA P-256 verification through CNG (bcrypt.dll).
#include <windows.h>

#include <bcrypt.h>

#include <cstring>
#include <vector>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "core/system/signature_check.h"
#include "core/unique_handle.h"

namespace gs {
namespace {

struct TAlgorithmTraits : TNullHandleTraits<BCRYPT_ALG_HANDLE> {
  static void Release(Handle algorithm) { BCryptCloseAlgorithmProvider(algorithm, 0); }
};
using TAlgorithm = TUniqueHandle<TAlgorithmTraits>;

struct TKeyTraits : TNullHandleTraits<BCRYPT_KEY_HANDLE> {
  static void Release(Handle key) { BCryptDestroyKey(key); }
};
using TKey = TUniqueHandle<TKeyTraits>;

TAlgorithm OpenEcdsaP256() {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_ECDSA_P256_ALGORITHM, nullptr,  // default provider
                                  0) != 0) {
    throw Exception(L"ECDSA の署名を確認できません");
  }
  return TAlgorithm(algorithm);
}

// The key of a curve point; an empty owner when the point is no key.
TKey ImportPublicKey(BCRYPT_ALG_HANDLE algorithm, const TP256PublicKey& point) {
  std::vector<UCHAR> blob(sizeof(BCRYPT_ECCKEY_BLOB) + point.size());
  BCRYPT_ECCKEY_BLOB header{BCRYPT_ECDSA_PUBLIC_P256_MAGIC, static_cast<ULONG>(point.size() / 2)};
  std::memcpy(blob.data(), &header, sizeof(header));
  std::memcpy(blob.data() + sizeof(header), point.data(), point.size());
  BCRYPT_KEY_HANDLE key = nullptr;
  if (BCryptImportKeyPair(algorithm, nullptr,  // no key to decrypt the blob with
                          BCRYPT_ECCPUBLIC_BLOB, &key, blob.data(), static_cast<ULONG>(blob.size()), 0) != 0) {
    return TKey();
  }
  return TKey(key);
}

}  // namespace

bool P256SignatureMatches(const TP256PublicKey& key, std::string_view message, const TP256Signature& signature) {
  const TAlgorithm algorithm = OpenEcdsaP256();
  // A point that is not on the curve cannot verify anything.
  const TKey imported = ImportPublicKey(algorithm.Get(), key);
  if (!imported.Valid()) return false;
  TSha256Digest digest = Sha256Of(message);
  TP256Signature raw = signature;
  const LONG status = BCryptVerifySignature(imported.Get(), nullptr,  // ECDSA takes no padding
                                            digest.data(), static_cast<ULONG>(digest.size()), raw.data(),
                                            static_cast<ULONG>(raw.size()), 0);
  // STATUS_INVALID_SIGNATURE, and any failure to check, is never a pass.
  return status == 0;
}

}  // namespace gs
