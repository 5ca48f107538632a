// SHA-256 through CNG (bcrypt.dll).
#include "core/system/sha256.h"

#include <windows.h>

#include <bcrypt.h>

#include "core/exceptions.h"
#include "core/unique_handle.h"

namespace gs {
namespace {

// The provider is opened once for the program's life; hashes are cheap to
// make from it.
BCRYPT_ALG_HANDLE Sha256Provider() {
  // The provider is opened once, on the first call; a failed open is kept as null, so every later
  // call throws again rather than retrying the open.
  static BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE opened = nullptr;
    if (BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr,  // default provider
                                    0) != 0) {
      return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
    }
    return opened;
  }();
  if (!provider) throw Exception(L"SHA-256 を使えません");
  return provider;
}

// Each call makes a fresh, empty hash from the shared provider and throws when the provider is
// missing or the hash cannot be made.
BCRYPT_HASH_HANDLE NewHash() {
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0,  // the system keeps the hash object
                       nullptr, 0, 0) != 0) {
    throw Exception(L"SHA-256 を使えません");
  }
  return hash;
}

struct THashTraits : TNullHandleTraits<BCRYPT_HASH_HANDLE> {
  static void Release(Handle hash) { BCryptDestroyHash(hash); }
};

}  // namespace

struct TSha256::TContext {
  TUniqueHandle<THashTraits> hash;
};

// The context holds a hash from construction on, so Update may be called straight away.
TSha256::TSha256() : context_(std::make_unique<TContext>()) { context_->hash.Reset(NewHash()); }

TSha256::~TSha256() = default;

void TSha256::Update(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // BCryptHashData takes a ULONG length, so input goes in pieces of at most 0x40000000 bytes: 3
    // GiB of data takes three calls.
    const ULONG piece = static_cast<ULONG>(size > 0x40000000 ? 0x40000000 : size);
    if (BCryptHashData(context_->hash.Get(), const_cast<PUCHAR>(bytes), piece, 0) != 0) {
      throw Exception(L"SHA-256 を計算できません");
    }
    bytes += piece;
    size -= piece;
  }
}

TSha256Digest TSha256::Finish() {
  TSha256Digest digest{};
  if (BCryptFinishHash(context_->hash.Get(), digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) {
    throw Exception(L"SHA-256 を計算できません");
  }
  // A finished CNG hash cannot take more data, so a fresh one replaces it and the same object can
  // hash a new message from empty.
  context_->hash.Reset(NewHash());
  return digest;
}

}  // namespace gs
