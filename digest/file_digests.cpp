#include "digest/file_digests.h"

#include "core/screen_cursor.h"
#include "digest/threaded_input.h"

namespace gs {
namespace {

// The SHA-256 digest as an input of the file loop.
class TSha256Input final : public TDigestInput {
 public:
  void Update(const void* data, size_t size) override { sha256_.Update(data, size); }
  TSha256Digest Finish() { return sha256_.Finish(); }

 private:
  TSha256 sha256_;
};

// The message's length in bytes.
class TByteCount final : public TDigestInput {
 public:
  void Update(const void*, size_t size) override { count_ += size; }
  uint64_t Count() const { return count_; }

 private:
  uint64_t count_ = 0;
};

}  // namespace

TFileDigests ReadFileDigests(TSecHash& sec_hash, const std::filesystem::path& path, TDigestInput* also_fed) {
  // SHA-256 on a thread of its own, beside the SHA-1 digest.
  TSha256Input sha256;
  TThreadedInput sha256_thread(sha256);
  TByteCount size;
  sec_hash.InitContext();
  // The thread first: it digests its copy of a piece while the SHA-1 digest
  // works on the piece itself.
  if (also_fed) {
    sec_hash.FeedFile(path, {&sha256_thread, &sec_hash, &size, also_fed});
  } else {
    sec_hash.FeedFile(path, {&sha256_thread, &sec_hash, &size});
  }
  sha256_thread.Finish();
  return {size.Count(), sec_hash.Final(), sha256.Finish()};
}

TFileDigests FileDigests(TSecHash& sec_hash, const std::filesystem::path& path) {
  THourglassThenDefault hourglass;
  return ReadFileDigests(sec_hash, path);
}

}  // namespace gs
