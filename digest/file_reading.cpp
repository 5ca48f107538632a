/*
 * Reads a file whole for the digests its kinds ask for, with the file's stamp taken before and
 * after, so that a reading stands for the content only when the two stamps match. Read is
 * ReadAndHold followed by a close. ReadAndHold opens, stamps, calls Digest and stamps again, and
 * turns any throw into the reading's failure. Digest hands each piece to the extra input first,
 * then to SHA-1 and SHA-256. Every call on one reader shares its buffer and SHA-1 object.
 */
#include "digest/file_reading.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "digest/threaded_input.h"

namespace gs {

TFileReader::TFileReader(TDigestKinds kinds, TClock now)
    : kinds_(kinds), now_(std::move(now)), buffer_(TSecHash::kReadSize) {}

TFileReading TFileReader::Read(const std::filesystem::path& path, const std::atomic<bool>& stop, TOthersMay others,
                               std::unique_ptr<TDigestInput> also_fed) {
  std::unique_ptr<TReadOnlyFile> held;
  TFileReading reading = ReadAndHold(path, stop, others, held, std::move(also_fed));
  // A close that throws turns an otherwise good reading into a failure, so a reading comes back
  // good only once the file has closed too.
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
                                      TOthersMay others, std::unique_ptr<TReadOnlyFile>& held,
                                      std::unique_ptr<TDigestInput> also_fed) {
  TFileReading reading;
  // Taken before the open, so began_at is never later than the moment the content that was read
  // became the file's content.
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
    reading.digests = Digest(*held, stop, also_fed);
    reading.unchanged = held->Stamp(path) == before;
    reading.began_at = began_at;
    reading.also_fed = std::move(also_fed);
  } catch (...) {
    // Every field is cleared, so a failure carries no partial digests, stamp or extra input.
    reading = TFileReading{};
    reading.failure = std::current_exception();
  }
  return reading;
}

TFileDigests TFileReader::Digest(TReadOnlyFile& file, const std::atomic<bool>& stop,
                                 std::unique_ptr<TDigestInput>& also_fed) {
  sha1_.InitContext();
  // The extra input works on its copy of a piece while the digests work on
  // the piece itself. It only serves the caller more: its failure costs the
  // digests nothing.
  std::optional<TThreadedInput> beside;
  if (also_fed) beside.emplace(*also_fed);
  // A size of 0 marks the end, where Finish waits for the thread. Any throw from the extra input
  // drops it and resets also_fed, and the digests go on without it.
  const auto feed_beside = [&](const uint8_t* data, size_t size) {
    if (!beside) return;
    try {
      if (size > 0) {
        beside->Update(data, size);
      } else {
        beside->Finish();
      }
    } catch (...) {
      beside.reset();
      also_fed.reset();
    }
  };
  std::optional<TSha256> sha256;
  if (kinds_.sha256) sha256.emplace();
  TFileDigests digests;
  for (uint64_t remaining = file.Size(); remaining > 0;) {
    // Checked once before each piece, so a stop ends the read within one piece, as EAbort caught
    // by ReadAndHold.
    if (stop.load(std::memory_order_relaxed)) throw EAbort();
    // With 1 MiB pieces, a 2.5 MiB file is read as 1, 1 and 0.5 MiB. An empty file skips the loop
    // and gets size 0 and the digests of the empty message.
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, buffer_.size()));
    file.Read(buffer_.data(), piece);
    feed_beside(buffer_.data(), piece);
    if (kinds_.sha1) sha1_.Update(buffer_.data(), piece);
    if (sha256) sha256->Update(buffer_.data(), piece);
    digests.size += piece;
    remaining -= piece;
  }
  feed_beside(nullptr, 0);  // waits until it has taken every piece
  if (kinds_.sha1) digests.sha1 = sha1_.Final();
  if (sha256) digests.sha256 = sha256->Finish();
  return digests;
}

}  // namespace gs
