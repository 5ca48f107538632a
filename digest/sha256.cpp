// What both systems' SHA-256 share: the digest of bytes held in memory.
#include "digest/sha256.h"

namespace gs {

TSha256Digest Sha256Of(std::string_view bytes) {
  TSha256 sha256;
  sha256.Update(bytes.data(), bytes.size());
  return sha256.Finish();
}

}  // namespace gs
