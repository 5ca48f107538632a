/*
 * Turns a chunk list into a compact binary index and reads one back under strict checks.
 * WriteChunkIndex writes the magic, version, digest width, chunk parameters, file size, SHA-256
 * and chunk count. It then writes, for each chunk, a 2-byte length less one and a truncated
 * digest, all little-endian, and ends with a ChunkDigest of all preceding bytes. ParseChunkIndex
 * checks that trailer before judging any field, then the version, parameters, exact length and
 * chunk lengths. CheckEntries holds the length rules for both directions.
 */
#include "delta/chunk_index.h"

#include <algorithm>
#include <cstring>

#include "core/text.h"

namespace gs {
namespace {

// sizeof counts the literal's terminating NUL, which the index does not hold.
constexpr size_t kMagicBytes = sizeof kChunkIndexMagic - 1;
constexpr unsigned kMinDigestBytes = 4;
constexpr unsigned kMaxDigestBytes = 8;
// An index may be this much larger than 0.1 % of its file: the header and a
// small file's few chunks.
constexpr uint64_t kChunkIndexCapAllowance = 64 * 1024;

// Least significant byte first: 0x0102 in 2 bytes is 02 01.
void AppendNumber(std::string& bytes, uint64_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Reads the numbers of an index from its start on; the caller has checked
// that the bytes are there.
class TIndexReader {
 public:
  explicit TIndexReader(std::string_view bytes) : bytes_(bytes) {}

  uint64_t Number(unsigned size) {
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) value |= uint64_t{static_cast<uint8_t>(bytes_[at_ + i])} << (8 * i);
    at_ += size;
    return value;
  }
  std::string_view Bytes(size_t size) {
    const std::string_view part = bytes_.substr(at_, size);
    at_ += size;
    return part;
  }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

[[noreturn]] void Refuse(const std::wstring& why) { throw EChunkIndex(L"チャンク索引" + why); }

void CheckEntries(const TChunkIndex& index) {
  uint64_t total = 0;
  for (size_t i = 0; i < index.chunks.size(); ++i) {
    const uint32_t length = index.chunks[i].length;
    const bool last = i + 1 == index.chunks.size();
    // Every chunk is 1 to max_size bytes, and all but the last are at least min_size; the last may
    // be shorter because the file ends there.
    if (length == 0 || length > index.parameters.max_size || (!last && length < index.parameters.min_size)) {
      Refuse(L"のチャンクの長さが正しくありません (" + DecimalText(static_cast<int64_t>(i + 1)) + L" 番目、" +
             DecimalText(length) + L" バイト)");
    }
    total += length;
  }
  if (total != index.file_size) {
    Refuse(L"の長さの合計がファイルの大きさと合いません (合計 " + DecimalText(static_cast<int64_t>(total)) +
           L" バイト、ファイル " + DecimalText(static_cast<int64_t>(index.file_size)) + L" バイト)");
  }
}

}  // namespace

TChunkIndex ChunkIndexOf(const std::vector<TChunk>& chunks, const TChunkParameters& parameters, uint64_t file_size,
                         const TSha256Digest& file_sha256, unsigned digest_bytes) {
  TChunkIndex index{parameters, digest_bytes, file_size, file_sha256, {}};
  index.chunks.reserve(chunks.size());
  for (const TChunk& chunk : chunks) {
    index.chunks.push_back({chunk.length, TruncatedChunkDigest(chunk.digest, digest_bytes)});
  }
  return index;
}

// For example, 1000 chunks with 6-byte digests take the header, 8000 bytes of entries and the
// trailer.
uint64_t ChunkIndexBytes(uint64_t chunk_count, unsigned digest_bytes) {
  return kChunkIndexHeaderBytes + chunk_count * (2 + digest_bytes) + kChunkIndexTrailerBytes;
}

uint64_t ChunkIndexCap(uint64_t file_size) {
  // A 1,000,000,000-byte file allows 1,000,000 + 65,536 bytes, never more than
  // kMaxChunkIndexBytes.
  return std::min(kMaxChunkIndexBytes, file_size / 1000 + kChunkIndexCapAllowance);
}

std::string WriteChunkIndex(const TChunkIndex& index) {
  if (!AreSaneChunkParameters(index.parameters) || index.digest_bytes < kMinDigestBytes ||
      index.digest_bytes > kMaxDigestBytes || index.chunks.size() > UINT32_MAX) {
    throw EInvalidOperation(L"チャンク索引に書けない設定です");
  }
  try {
    CheckEntries(index);
  } catch (const EChunkIndex& error) {
    throw EInvalidOperation(error.Message());
  }
  std::string bytes(kChunkIndexMagic, kMagicBytes);
  bytes.reserve(ChunkIndexBytes(index.chunks.size(), index.digest_bytes));
  AppendNumber(bytes, kChunkIndexVersion, 1);
  AppendNumber(bytes, index.digest_bytes, 1);
  AppendNumber(bytes, index.parameters.min_size, 4);
  AppendNumber(bytes, index.parameters.average_size, 4);
  AppendNumber(bytes, index.parameters.max_size, 4);
  AppendNumber(bytes, index.file_size, 8);
  bytes.append(reinterpret_cast<const char*>(index.file_sha256.data()), index.file_sha256.size());
  AppendNumber(bytes, index.chunks.size(), 4);
  for (const TChunkIndexEntry& chunk : index.chunks) {
    // The length is stored less one, so 2 bytes hold 1 to 65536; ParseChunkIndex adds the one
    // back.
    AppendNumber(bytes, chunk.length - 1, 2);
    AppendNumber(bytes, chunk.digest, index.digest_bytes);
  }
  // The trailer covers every byte written before it, the header included.
  AppendNumber(bytes, ChunkDigest(bytes.data(), bytes.size()), kChunkIndexTrailerBytes);
  return bytes;
}

TChunkIndex ParseChunkIndex(std::string_view bytes, uint64_t max_bytes) {
  // Size is checked first, so an oversized input is refused before any work is done on it.
  if (bytes.size() > max_bytes) {
    Refuse(L"が大きすぎます (" + DecimalText(static_cast<int64_t>(bytes.size())) + L" バイト、上限 " +
           DecimalText(static_cast<int64_t>(max_bytes)) + L" バイト)");
  }
  if (bytes.size() < kChunkIndexHeaderBytes + kChunkIndexTrailerBytes) Refuse(L"が途中で切れています");
  if (bytes.substr(0, kMagicBytes) != std::string_view(kChunkIndexMagic, kMagicBytes)) {
    Refuse(L"ではありません");
  }
  // The length check above guarantees that the header fields are present for the reader.
  TIndexReader reader(bytes);
  reader.Bytes(kMagicBytes);
  const uint64_t version = reader.Number(1);
  TChunkIndex index;
  index.digest_bytes = static_cast<unsigned>(reader.Number(1));
  index.parameters.min_size = static_cast<uint32_t>(reader.Number(4));
  index.parameters.average_size = static_cast<uint32_t>(reader.Number(4));
  index.parameters.max_size = static_cast<uint32_t>(reader.Number(4));
  index.file_size = reader.Number(8);
  const std::string_view sha256 = reader.Bytes(index.file_sha256.size());
  std::memcpy(index.file_sha256.data(), sha256.data(), sha256.size());
  const uint64_t count = reader.Number(4);
  // The check first: the fields of a damaged index say nothing.
  const size_t checked = bytes.size() - kChunkIndexTrailerBytes;
  if (ChunkDigest(bytes.data(), checked) != TIndexReader(bytes.substr(checked)).Number(kChunkIndexTrailerBytes)) {
    // A failed check on input shorter than its count implies is reported as truncation rather than
    // damage.
    Refuse(bytes.size() < ChunkIndexBytes(count, index.digest_bytes) ? L"が途中で切れています" : L"が壊れています");
  }
  // The version and parameters are judged only once the bytes are known to be intact.
  if (version != kChunkIndexVersion) Refuse(L"の版が違います (" + DecimalText(static_cast<int64_t>(version)) + L")");
  if (!AreSaneChunkParameters(index.parameters) || index.digest_bytes < kMinDigestBytes ||
      index.digest_bytes > kMaxDigestBytes) {
    Refuse(L"の設定が正しくありません");
  }
  if (bytes.size() != ChunkIndexBytes(count, index.digest_bytes)) Refuse(L"のチャンクの数が正しくありません");
  // count is bounded here: the exact-size check ties it to the byte length, which is itself capped
  // by max_bytes.
  index.chunks.resize(count);
  for (TChunkIndexEntry& chunk : index.chunks) {
    chunk.length = static_cast<uint32_t>(reader.Number(2) + 1);
    chunk.digest = reader.Number(index.digest_bytes);
  }
  // The same length rules apply as when writing, and the lengths must sum to file_size.
  CheckEntries(index);
  return index;
}

}  // namespace gs
