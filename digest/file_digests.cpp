#include "digest/file_digests.h"

namespace gs {

TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path) {
  TFileDigests digests;
  TSha256 sha256;
  sec_hash.HashFile(path, digests.sha1, [&](const uint8_t* data, size_t size) {
    sha256.Update(data, size);
    digests.size += size;
  });
  digests.sha256 = sha256.Finish();
  return digests;
}

}  // namespace gs
