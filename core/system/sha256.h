// SHA-256 of a byte stream, computed by the system's own cryptography (CNG on
// Windows, OpenSSL's libcrypto for the native publishing tool and tests): the
// strong digest by which signed update information names a file's content.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace gs {

using TSha256Digest = std::array<uint8_t, 32>;

class TSha256 {
 public:
  // Raises Exception when the system offers no SHA-256.
  TSha256();
  ~TSha256();
  TSha256(const TSha256&) = delete;
  TSha256& operator=(const TSha256&) = delete;

  // Adds bytes to the message.
  void Update(const void* data, size_t size);
  // The digest of every byte added so far; the object then starts a new,
  // empty message.
  TSha256Digest Finish();

 private:
  struct TContext;
  std::unique_ptr<TContext> context_;
};

// The digest of one whole message.
inline TSha256Digest Sha256Of(std::string_view bytes) {
  TSha256 sha256;
  sha256.Update(bytes.data(), bytes.size());
  return sha256.Finish();
}

}  // namespace gs
