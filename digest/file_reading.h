// One whole read of a file for its digests, on any thread, with what the file
// system said of the file around it: the reading stands for the content only
// when the file did not change while it was read.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "core/system/file_stamp.h"
#include "core/system/read_only_file.h"
#include "digest/digest_input.h"
#include "digest/file_digests.h"
#include "digest/sec_hash.h"

namespace gs {

struct TFileReading {
  // Set when the file could not be opened (ESecHashException) or read
  // (EInOutError); the fields below are then unset.
  std::exception_ptr failure;
  TFileDigests digests;
  // Taken of the open file before the read. unchanged: the stamp taken after
  // the read was the same, so the digests are those of the content the
  // stamp names.
  TFileStamp stamp;
  bool unchanged = false;
  // The clock's time just before the file was opened: the content read is
  // the file's content from then on, as long as the stamp stays the same.
  int64_t began_at = 0;
  // The input given to the reader, once it was fed every byte of the file
  // (see TDigestWorkers); nullptr with a failure or when it failed itself.
  std::unique_ptr<TDigestInput> also_fed;
};

// Reads files whole with a buffer of its own, taking only the digests asked
// for; touches neither the cursor nor any window.
class TFileReader {
 public:
  using TClock = std::function<int64_t()>;
  explicit TFileReader(TDigestKinds kinds, TClock now = FileTimeNow);

  // Opens the file, others allowed as given, and reads it whole. Never
  // raises: a failure is in the reading. Ends early, as a failure (EAbort),
  // once stop is set. also_fed, when given, is fed every piece read too, on
  // a thread beside the digests, and comes back in the reading; should it
  // fail, it is let go and the digests stand.
  TFileReading Read(const std::filesystem::path& path, const std::atomic<bool>& stop,
                    TOthersMay others = TOthersMay::DoAnything, std::unique_ptr<TDigestInput> also_fed = nullptr);
  // The same, leaving the file open in held (when it opened): the content
  // the digests name stays as it is while the file is held with
  // TOthersMay::OnlyRead.
  TFileReading ReadAndHold(const std::filesystem::path& path, const std::atomic<bool>& stop, TOthersMay others,
                           std::unique_ptr<TReadOnlyFile>& held, std::unique_ptr<TDigestInput> also_fed = nullptr);

 private:
  // also_fed is reset when it fails.
  TFileDigests Digest(TReadOnlyFile& file, const std::atomic<bool>& stop, std::unique_ptr<TDigestInput>& also_fed);

  TDigestKinds kinds_;
  TClock now_;
  TSecHash sha1_;
  std::vector<uint8_t> buffer_;
};

}  // namespace gs
