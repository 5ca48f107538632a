// The content-defined chunking rule of chunk indexes: where a file is cut
// into chunks, and the digest that tells its chunks apart. A cut depends on
// the 64 bytes before it only, so an insertion or a deletion moves the cuts
// around it and no others: two versions of a large pack file share every
// chunk but the few around each change, and a game starter fetches only
// those.
//
// The cut rule is FastCDC's with normalised chunking. From a chunk's start,
// its first min_size bytes are never cut (and not hashed); then a Gear
// rolling hash runs, hash = (hash << 1) + kGearTable[byte], and a chunk
// ends after the byte where the hash's top bits are all zero: more of them
// (log2(average_size) + 2) before average_size bytes, fewer
// (log2(average_size) - 2) after, so that chunk lengths gather round the
// average; at max_size bytes it ends in any case. The last chunk ends with
// the file and may be shorter than min_size. The Gear table is fixed (see
// chunk_rule.cpp): a publishing tool and a game starter of any version cut
// alike as long as the chunk index's version says this rule.
//
// The chunk digest (ChunkDigest) is a fast 64-bit multiply-xorshift hash,
// no cryptography: it only has to tell apart chunks of the same length
// among one old file's chunks, and whatever it confuses is caught by the
// whole new file's SHA-256, checked at the end, after which the whole file
// is fetched. An index stores kChunkDigestBytes of it; see there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace gs {

// The sizes of the cut rule, in bytes. average_size is a power of two.
struct TChunkParameters {
  uint32_t min_size = 4 * 1024;
  uint32_t average_size = 16 * 1024;
  uint32_t max_size = 64 * 1024;

  friend bool operator==(const TChunkParameters&, const TChunkParameters&) = default;
};

// The parameters the publishing tool writes today.
inline constexpr TChunkParameters kDefaultChunkParameters{};

// Whether a rule of these sizes can be cut by: 64 <= min_size <
// average_size < max_size <= 65,536 (an index holds each length in 16
// bits), average_size a power of two.
bool AreSaneChunkParameters(const TChunkParameters& parameters);

// How many bytes of a chunk's 64-bit digest an index stores. A game starter
// looks a chunk of the new file up among the old file's chunks of the same
// length: a 2 GiB file has about 130,000 chunks over some 60,000 lengths,
// so a lookup meets a handful of candidates, and with 48 bits the chance
// that any of the new file's 130,000 lookups takes a wrong chunk is about
// one in a billion. Such a rare false match costs a whole download (the
// file's SHA-256 fails and the file is fetched whole), never a wrong file.
// Six bytes and a 2-byte length make 8 bytes per chunk of 16 KiB on
// average: 0.05 % of the file.
inline constexpr unsigned kChunkDigestBytes = 6;

// The 64-bit chunk digest of bytes.
uint64_t ChunkDigest(const void* data, size_t size);

// The low digest_bytes bytes of a digest (all 8 kept for 8 or more).
uint64_t TruncatedChunkDigest(uint64_t digest, unsigned digest_bytes);

// One chunk of a file: where it starts, its length and its full 64-bit
// ChunkDigest.
struct TChunk {
  uint64_t offset = 0;
  uint32_t length = 0;
  uint64_t digest = 0;

  friend bool operator==(const TChunk&, const TChunk&) = default;
};

// Cuts a stream of bytes as it is read: fed blocks of any sizes, it gives
// the same chunks as for the whole stream at once, so a reader can feed it
// the blocks it reads for another digest. It keeps at most one chunk's
// bytes (a chunk that spans blocks is gathered in a buffer of max_size
// bytes, allocated once); one that lies within a block is digested in
// place.
class TChunker {
 public:
  // The parameters must be sane (AreSaneChunkParameters); raises
  // EInvalidOperation otherwise.
  explicit TChunker(const TChunkParameters& parameters = kDefaultChunkParameters);

  // Appends to chunks every chunk that ends within these bytes, in order.
  void Feed(const void* data, size_t size, std::vector<TChunk>& chunks);
  // Appends the last chunk, the bytes fed since the last cut, if there are
  // any. The chunker then starts a new stream at offset 0.
  void Finish(std::vector<TChunk>& chunks);

  const TChunkParameters& Parameters() const { return parameters_; }

 private:
  // Runs the cut rule over the current chunk's bytes in a block; how many
  // of them belong to the chunk (cut_found_ tells whether it ends there).
  size_t Scan(const uint8_t* bytes, size_t size);
  void Cut(const uint8_t* chunk_bytes, uint32_t length, std::vector<TChunk>& chunks);

  TChunkParameters parameters_;
  uint64_t mask_before_average_;
  uint64_t mask_after_average_;
  uint64_t chunk_start_ = 0;     // the current chunk's offset in the stream
  uint32_t chunk_length_ = 0;    // its bytes fed so far
  uint64_t hash_ = 0;
  bool cut_found_ = false;
  std::vector<uint8_t> pending_;  // its bytes from earlier blocks, when it spans blocks
};

// The chunks of a whole content.
std::vector<TChunk> ChunksOf(std::string_view bytes, const TChunkParameters& parameters = kDefaultChunkParameters);

}  // namespace gs
