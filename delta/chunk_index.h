// The chunk index of a file: the file's chunks as the cut rule of
// chunk_rule.h finds them, each by its length and a short digest, with the
// whole file's size and SHA-256. A game starter that has an old version of
// the file cuts it by the same rule, copies the chunks it has and fetches
// only the rest.
//
// Format (version 1), every number little-endian:
//   offset  size  field
//        0     8  magic "GSCHUNKS"
//        8     1  version, 1: the Gear table, cut rule and chunk digest of
//                 chunk_rule.h
//        9     1  digest width W: bytes of each chunk's digest, 4 to 8
//       10     4  min_size       the cut rule's parameters, sane as
//       14     4  average_size   AreSaneChunkParameters says
//       18     4  max_size
//       22     8  file size
//       30    32  the file's SHA-256
//       62     4  chunk count N
//       66  N*(2+W)  per chunk: its length minus 1 (2 bytes), then the low W
//                 bytes of its ChunkDigest
//   66+N*(2+W) 8  ChunkDigest of every byte before it, which tells a
//                 damaged index from a whole one
// Every chunk is 1 to max_size bytes long, and at least min_size but the
// last; the lengths add up to the file size (an empty file has no chunk).
// The index is named after the file it describes with ".gschunks" appended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "delta/chunk_rule.h"

namespace gs {

inline constexpr char kChunkIndexMagic[] = "GSCHUNKS";
inline constexpr uint8_t kChunkIndexVersion = 1;
// The header before the entries and the check after them.
inline constexpr uint64_t kChunkIndexHeaderBytes = 66;
inline constexpr uint64_t kChunkIndexTrailerBytes = 8;
// What the publishing tool appends to a file's name for its index.
inline constexpr char kChunkIndexSuffix[] = ".gschunks";
// Files smaller than this get no index: fetched whole, they cost little more.
inline constexpr uint64_t kMinChunkIndexedFileBytes = uint64_t{1} << 20;
// No index is larger, whatever its file: the absolute ceiling of
// ChunkIndexCap, enough for files of 32 GiB.
inline constexpr uint64_t kMaxChunkIndexBytes = uint64_t{32} << 20;

// One chunk of the indexed file: its length and its digest, truncated to
// the index's digest width.
struct TChunkIndexEntry {
  uint32_t length = 0;
  uint64_t digest = 0;

  friend bool operator==(const TChunkIndexEntry&, const TChunkIndexEntry&) = default;
};

struct TChunkIndex {
  TChunkParameters parameters = kDefaultChunkParameters;
  unsigned digest_bytes = kChunkDigestBytes;
  uint64_t file_size = 0;
  TSha256Digest file_sha256{};
  std::vector<TChunkIndexEntry> chunks;

  friend bool operator==(const TChunkIndex&, const TChunkIndex&) = default;
};

// The index of a file cut into chunks (their full digests) by parameters,
// its digests truncated to digest_bytes.
TChunkIndex ChunkIndexOf(const std::vector<TChunk>& chunks, const TChunkParameters& parameters, uint64_t file_size,
                         const TSha256Digest& file_sha256, unsigned digest_bytes = kChunkDigestBytes);

// The size in bytes of an index of chunk_count chunks.
uint64_t ChunkIndexBytes(uint64_t chunk_count, unsigned digest_bytes = kChunkDigestBytes);

// The largest index a game starter takes for a file of file_size bytes:
// 0.1 % of it plus 64 KiB, at most kMaxChunkIndexBytes. An index of the
// default rule for ordinary data is half of 0.1 %; the publishing tool
// writes none larger than this cap, since no game starter would use it.
uint64_t ChunkIndexCap(uint64_t file_size);

// A chunk index that cannot be used: the message says why ("チャンク索引が
// 壊れています" and the like).
class EChunkIndex : public Exception {
 public:
  using Exception::Exception;
};

// The index's bytes in the format above. Raises EInvalidOperation for an
// index that the format cannot hold or ParseChunkIndex would refuse.
std::string WriteChunkIndex(const TChunkIndex& index);

// Reads an index. Raises EChunkIndex, before reading further, for bytes
// over max_bytes, then for a truncated or damaged index (its check or
// magic), an unknown version, parameters or a digest width outside the
// bounds above, a chunk of a wrong length and lengths that do not add up to
// the file size.
TChunkIndex ParseChunkIndex(std::string_view bytes, uint64_t max_bytes);

}  // namespace gs
