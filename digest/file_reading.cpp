#include "digest/file_reading.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/exceptions.h"
#include "core/system/sha256.h"

namespace gs {

TFileReader::TFileReader(TDigestKinds kinds, TClock now)
    : kinds_(kinds), now_(std::move(now)), buffer_(TSecHash::kReadSize) {}

TFileReading TFileReader::Read(const std::filesystem::path& path, const std::atomic<bool>& stop,
                               TOthersMay others) {
  std::unique_ptr<TReadOnlyFile> held;
  TFileReading reading = ReadAndHold(path, stop, others, held);
  if (held && !reading.failure) {
    try {
      held->Close();
    } catch (...) {
      reading.failure = std::current_exception();
    }
  }
  return reading;
}

TFileReading TFileReader::ReadAndHold(const std::filesystem::path& path, const std::atomic<bool>& stop,
                                      TOthersMay others, std::unique_ptr<TReadOnlyFile>& held) {
  TFileReading reading;
  const int64_t began_at = now_();
  try {
    // Whatever keeps the file from opening, the user is told the same.
    try {
      held = std::make_unique<TReadOnlyFile>(path, others);
    } catch (...) {
      throw ESecHashException();
    }
    const std::optional<TFileStamp> before = held->Stamp(path);
    if (!before) throw ESecHashException();
    reading.stamp = *before;
    reading.digests = Digest(*held, stop);
    reading.unchanged = held->Stamp(path) == before;
    reading.began_at = began_at;
  } catch (...) {
    reading = TFileReading{};
    reading.failure = std::current_exception();
  }
  return reading;
}

TFileDigests TFileReader::Digest(TReadOnlyFile& file, const std::atomic<bool>& stop) {
  sha1_.InitContext();
  std::optional<TSha256> sha256;
  if (kinds_.sha256) sha256.emplace();
  TFileDigests digests;
  for (uint64_t remaining = file.Size(); remaining > 0;) {
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, buffer_.size()));
    file.Read(buffer_.data(), piece);
    if (kinds_.sha1) sha1_.Update(buffer_.data(), piece);
    if (sha256) sha256->Update(buffer_.data(), piece);
    digests.size += piece;
    remaining -= piece;
  }
  if (kinds_.sha1) digests.sha1 = sha1_.Final();
  if (sha256) digests.sha256 = sha256->Finish();
  return digests;
}

}  // namespace gs
