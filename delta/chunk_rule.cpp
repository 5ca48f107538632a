/*
 * Implements the cut rule and chunk digest declared in chunk_rule.h. TChunker::Feed hands each
 * block to Scan, which runs the Gear hash over the current chunk's bytes and returns how many of
 * them it consumed and whether a cut was found. Feed then digests the chunk, either in place or
 * from pending_, and Cut records it and resets the per-chunk state: length, hash and buffer.
 * Because the hash and chunk length carry over between calls, a stream fed in any split yields the
 * same chunks, and Finish emits whatever remains after the last cut.
 */
#include "delta/chunk_rule.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "core/exceptions.h"

namespace gs {
namespace {

// The Gear table: SplitMix64's outputs from the seed 0x67616d6573746172
// ("gamestar"), written out so that no build, compiler or start-up can
// change it.
constexpr uint64_t kGearTable[256] = {
    0xfecc67e5fcafdb30, 0xf5cf4d7b6c7b392d, 0x788155cc8aa6c009, 0x86454d9843f9e73c,
    0xc4dd3f7b61b892de, 0x862ddbdc0ae95a1c, 0x4dfe011f69a65f76, 0x01ce1789f3831ca0,
    0xa4b48adb09b9ffed, 0x4b4e3f88e909e989, 0x80f966cc72a06d0b, 0xd385e49aa0d1abcf,
    0xe879544a57e4d379, 0x7aeffb375834dfde, 0x35a64efc9e7c3516, 0xe460c355fe59fc5b,
    0x14c508aca522b052, 0x83e05fd82c59c4a4, 0x9cf07953b42ee745, 0x34718333b79ee6c3,
    0x604c6aa9f775e705, 0xba44bbed2a037a47, 0x4196b6bb19d826e7, 0x23ee652446cd48af,
    0x41d8b003a4841014, 0x2c32f5b93ecba686, 0xf0220227835b671f, 0xa7f7d89f0532c725,
    0x249d89cc06b85943, 0x2e4b326874f396c0, 0xb4e1a11ef26f00bc, 0xedd81c29439640ac,
    0xb2f14cd00d0ac635, 0xf3d217baa3e870e8, 0xa3fa302e7fe1071a, 0x161d84349cc4fa70,
    0x53e1d61f39ffe38f, 0xa415cdc20e8ed770, 0x428cd39fadd7b1f4, 0x51b7a800e7cc5c8b,
    0x6dbc085592e66282, 0x22443e3989167bbd, 0x8b193bc1e151709a, 0xb6b1b84dcadbdb87,
    0xc5228bd4de5d3a3c, 0x8cda40b11719d98d, 0x317e9436f7f63883, 0x4d862e5dda2113ce,
    0xdb6b065a7b913c56, 0x6138767e2e2706b2, 0xf779365799c66b44, 0x0ee9b9529565116b,
    0xe0b32111d0984684, 0x0b336c2c659a702a, 0xd8cde132aef7a809, 0xf2628dd1f4e210d1,
    0x5b6b75c4f2d0f52e, 0xd13c93f6d82e1367, 0x4df0b6e5933f4a31, 0x234a8f8d388f31a7,
    0x75679e00273c245e, 0xc5750d5b30b4f9ab, 0x695fb17dbbf949da, 0x096e318cf66bd7f7,
    0x5dfb2456d1a712e3, 0x37efcae9258e88c5, 0x68a3c78b306083c8, 0x8a990f6876b8194e,
    0x5ff967541755e603, 0x9d854a7186170420, 0x2fd0f7f0683c11ff, 0x26feddfab084e37c,
    0xe8751c7dc264aa9f, 0x44beab058b12c155, 0x9785ec015ec5eae2, 0x6290ec73109947fb,
    0x2404b554a32bc1ca, 0xabe39eacf502b06e, 0xf82fcfe42270c659, 0xae6966dd92e34f2b,
    0x10e23d55b55e2849, 0x1b942ab34ad22513, 0x870247853fcb9f44, 0x22f2a763139bf6b1,
    0x70f69c2b88b92c5a, 0x97076d14f85e8f69, 0x389c01c9f9d08e22, 0x3b837dc6bfb2144c,
    0x92a96a853ece313e, 0x44b2c24276854dcc, 0xec232cf173e9c128, 0x13e6e5712e9ce2b2,
    0xc5935a9bc89e5c65, 0xc5dfe75ba88955f4, 0xf917b8ba97263766, 0x6837f9550d48775f,
    0xe91fbbecbdd49139, 0xd6b3ab2fed46350d, 0xd70acb3fb74b70ec, 0xe9bc9cadf2dd81f3,
    0x78bc1114f5496c7b, 0xf7d8a73dbfacd2fa, 0xda76364c3f5da026, 0xe63314b7a7348ee9,
    0xbd3f4ed207ce23e0, 0x2369cd46e065a662, 0x09f157a4d936a8c8, 0x6e3b4fdc6d437e53,
    0x581a8a2ef084254d, 0x353ed858dcadd64e, 0xf4d7fd5044c65858, 0x08f66a5b7a4d18d5,
    0xe5708b56504eacea, 0xe43528d68b4d4040, 0xfc59e6f6330d48a1, 0x12df992de0b4d4e1,
    0xb15da47899bf430a, 0xafb38f449b206c6d, 0xbbd6a2ac32e9b80b, 0x429dff3799c6730e,
    0x784e718a582ef5a5, 0x7fdbf3e68918594a, 0x8e0f831ed58fa9bf, 0x06af6b3e96e8b6f2,
    0xd5e11d0434790aa9, 0xe4d6d156cbf45723, 0x7d153a3d60926339, 0x19ce37a8a3cbc64c,
    0xc6e625b17eb75113, 0xbd7aa490e324e9b6, 0xfa861838a66fcea6, 0x2857eaa136e2a39c,
    0xb48715cf2a82865d, 0x454c900ed8043d0d, 0x17e205f9c1506e14, 0x831a92ad8bdcc41c,
    0xc3201b0b6f03510c, 0x9fe1d282282ef2a8, 0xe7b9fc1917cd952e, 0x97e08a14774f3ace,
    0x41663e0640adeb5a, 0x3fd7f24b2b84524d, 0x070b82f16ad6d2ad, 0x916e2ee04e8475d0,
    0x403aaefdc1806734, 0xe1244062b7e74c5f, 0xd3e89cc33804f90e, 0xcad496b8ea43abc4,
    0x852c0a04f3b2eb4b, 0x89ee9bbfbda13c52, 0x3d9bba08648d89b9, 0x77b8d555243aee91,
    0x5122904f5fa1fb26, 0x12c4a48c204f64ad, 0x6974003c75b0e9ca, 0x963082fb885f3848,
    0xc62b252745293de0, 0x7268a6b06d8db975, 0xd98e56bcd05bb575, 0x935b984664e23e7f,
    0x66ff0cb3007e9bbf, 0x4318a23fd377506f, 0x26415061b31707ee, 0x0a17e2f8e42f1460,
    0xa20a1c676de702e5, 0xeaa54262634e34a1, 0x8f9184130e725eb4, 0xd2985eecd58689a5,
    0xdba6d2eeeec16c54, 0xe10e396cb19ef294, 0x1bf42c4d7c166806, 0x59733464395f9181,
    0xf6a6ad0c7249f360, 0xe399fbcf0d73f8c4, 0x1989ef2278fcd161, 0x2b9c82f0493f4355,
    0x51f205fac1da5a3b, 0xd8e807c150613a54, 0xd761ac7254df5c4a, 0x1d077d99122f61da,
    0x0a5b4cb2ccecc217, 0xb614c21c87855703, 0xc7cc461e5da4338a, 0xccc65f5500c5b619,
    0x4871c67ebef50183, 0x0b6bcc215bd34ece, 0x5c88461cf74241cb, 0x31f0f91f5c9beb93,
    0x3fe1ff63e446e43f, 0xd16f0dc292565f78, 0x2a40820b3ace200e, 0x468b7b1f96315c9f,
    0xbe6aa65bc044eb9e, 0xd438e1f72200248f, 0x4f9290df41cb0abf, 0x47e608e07a0654c8,
    0xc1089989f9642112, 0x7a78ac3180ad10dd, 0x828bc6d38107e279, 0xa45bb69a53089987,
    0x37f45f8e623b0c66, 0x0eaa850f147100c3, 0xb30b2d62a853efc9, 0x8f03641d9b404162,
    0x916d06e9785f9cd2, 0x9d5a7a4314ba9b2a, 0xd1d17dce57a1b94e, 0x1259dcc7fa221a1e,
    0x32c79b124edf422e, 0xbb8943baf3491b73, 0xcaa3f545885ec27e, 0xdf7dda2038e82657,
    0x2a7e031b3b4dd47e, 0x5cdfdc28de0365f6, 0x134c236f962c7e54, 0x6e7cb16b87bcf03d,
    0x883f6eccd8b1014f, 0x276f39e849a56ecc, 0x02e9ce8497322c4c, 0xb317cb84e321da29,
    0xb425299c6577e7bf, 0x486cb47b44b515c3, 0x9c003d8215a2c010, 0x592557660141799b,
    0x48f948ba0ef8c4ad, 0x2977a77df60460a8, 0x8432a2edbda0b6fe, 0x7fb2090b307e2728,
    0x65b3a432b4b19fb7, 0x86c1aa4bfd2696b8, 0x4566ba5b305ae518, 0xa1aba571fa38c598,
    0xa9f3682de9f8a0b6, 0x408cd3016c79377a, 0x677f28bd37b9d640, 0x76c4409225467457,
    0xe6a5ee2324631f3b, 0x521d6fa10bf26947, 0x2adc9a0b9ccbacde, 0x92632de91dbf95e3,
    0xba39c0dcba4b2227, 0xa30d5e74604e09bf, 0x34a4b384800ac63b, 0x11b9465ba53bf246,
    0x40073a380a249ab8, 0xa77a9ee594928404, 0x0bedf4a41873ad1d, 0xa358b5c15ed62f25,
    0xe3631e5c8a66f15e, 0xaca68fbf1361c6c3, 0x626f7d3f2ca7870a, 0xf5c2a93837299c64,
    0xb810fb159063664a, 0x96cb61827830cc4d, 0xb1098b54631799cd, 0xa402e958526e514a,
};

// The chunk digest's constants: odd 64-bit multipliers of good avalanche
// (those of SplitMix64 and the golden ratio's), and each lane's start.
constexpr uint64_t kDigestMultiplier = 0x9e3779b97f4a7c15;
constexpr uint64_t kFinalMultiplier1 = 0xbf58476d1ce4e5b9;
constexpr uint64_t kFinalMultiplier2 = 0x94d049bb133111eb;
constexpr uint64_t kLaneStarts[4] = {0x243f6a8885a308d3, 0x13198a2e03707344, 0xa4093822299f31d0,
                                     0x082efa98ec4e6c89};

// Reads eight bytes at any alignment through memcpy and puts them in little-endian order on any
// host, so a publishing tool and a game starter on different platforms build the same words and
// therefore the same digests.
uint64_t LittleEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    uint64_t swapped = 0;
    for (int i = 0; i < 8; ++i) swapped |= ((word >> (8 * i)) & 0xff) << (8 * (7 - i));
    word = swapped;
  }
  return word;
}

// One word into a lane: a multiply (its high bits depend on every input
// bit) and an xorshift that brings them down. Both steps are one to one,
// so two inputs that differ in one word always leave the lane different.
inline uint64_t MixWord(uint64_t lane, uint64_t word) {
  lane = (lane ^ word) * kDigestMultiplier;
  return lane ^ (lane >> 32);
}

// SplitMix64's finaliser: every output bit depends on every input bit.
inline uint64_t Finalised(uint64_t value) {
  value = (value ^ (value >> 30)) * kFinalMultiplier1;
  value = (value ^ (value >> 27)) * kFinalMultiplier2;
  return value ^ (value >> 31);
}

// The mask of the top bits of the Gear hash that must all be zero for a cut.
uint64_t TopBitsMask(unsigned bits) { return ~uint64_t{0} << (64 - bits); }

}  // namespace

// Besides the index's 16-bit length, these bounds keep the constructor's masks valid. average_size
// must lie between 128 and 32,768, so its log2 is 7 to 15 and TopBitsMask gets 5 to 17 bits, never
// a shift of 64 or more. The power-of-two test makes countr_zero an exact log2.
bool AreSaneChunkParameters(const TChunkParameters& parameters) {
  return parameters.min_size >= 64 && parameters.min_size < parameters.average_size &&
         parameters.average_size < parameters.max_size && parameters.max_size <= 65536 &&
         std::has_single_bit(parameters.average_size);
}

uint64_t ChunkDigest(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  uint64_t lanes[4] = {kLaneStarts[0], kLaneStarts[1], kLaneStarts[2], kLaneStarts[3]};
  size_t at = 0;
  // Four independent lanes, so that the multiplies overlap.
  for (; at + 32 <= size; at += 32) {
    lanes[0] = MixWord(lanes[0], LittleEndianWord(bytes + at));
    lanes[1] = MixWord(lanes[1], LittleEndianWord(bytes + at + 8));
    lanes[2] = MixWord(lanes[2], LittleEndianWord(bytes + at + 16));
    lanes[3] = MixWord(lanes[3], LittleEndianWord(bytes + at + 24));
  }
  // Up to three leftover whole words go into lane 0 after the block loop; for example, 45 bytes
  // give one 32-byte block, one word at offset 32, then a five-byte tail.
  for (; at + 8 <= size; at += 8) lanes[0] = MixWord(lanes[0], LittleEndianWord(bytes + at));
  if (at < size) {
    // A zero-filled copy lets a tail of 1 to 7 bytes be read as a full word without reading past
    // size.
    uint8_t tail[8] = {};
    std::memcpy(tail, bytes + at, size - at);
    lanes[1] = MixWord(lanes[1], LittleEndianWord(tail));
  }
  // The length tells apart contents that differ only in trailing zeros.
  uint64_t digest = Finalised(size);
  // Each lane is finalised before it is mixed in, and the lanes are taken in a fixed order; an
  // empty input mixes only the lane starts and the zero length.
  for (const uint64_t lane : lanes) digest = MixWord(digest, Finalised(lane));
  return Finalised(digest);
}

uint64_t TruncatedChunkDigest(uint64_t digest, unsigned digest_bytes) {
  // The digest_bytes >= 8 branch avoids shifting by 64, which is undefined. With 6 bytes the mask
  // keeps the low 48 bits, so 0x1122334455667788 becomes 0x334455667788; with 0 the result is
  // always 0.
  return digest_bytes >= 8 ? digest : digest & ((uint64_t{1} << (8 * digest_bytes)) - 1);
}

TChunker::TChunker(const TChunkParameters& parameters) : parameters_(parameters) {
  // The check comes first because the masks below rely on these bounds.
  if (!AreSaneChunkParameters(parameters)) throw EInvalidOperation(L"チャンクの大きさの設定が正しくありません");
  // For the default 16 KiB average, countr_zero gives 14. Then 16 top bits must be zero before the
  // average, a cut about once in 65,536 hashed bytes, and 12 after it, about once in 4,096.
  const unsigned average_bits = static_cast<unsigned>(std::countr_zero(parameters.average_size));
  mask_before_average_ = TopBitsMask(average_bits + 2);
  mask_after_average_ = TopBitsMask(average_bits - 2);
  // No chunk exceeds max_size bytes, so this is the buffer's only allocation; Cut clears it but
  // keeps its capacity.
  pending_.reserve(parameters.max_size);
}

void TChunker::Feed(const void* data, size_t size, std::vector<TChunk>& chunks) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Between calls chunk_length_ stays below max_size, so Scan consumes at least one byte whenever
  // size > 0, and the loop always ends.
  while (size > 0) {
    const size_t used = Scan(bytes, size);
    if (cut_found_) {
      // An empty buffer means the chunk began in this block, so used equals chunk_length_ and the
      // chunk is digested straight from the caller's bytes without a copy.
      if (pending_.empty()) {
        Cut(bytes, chunk_length_, chunks);
      } else {
        // A chunk that spans blocks is completed in pending_ and digested there; Cut then empties
        // the buffer.
        pending_.insert(pending_.end(), bytes, bytes + used);
        Cut(pending_.data(), chunk_length_, chunks);
      }
    } else {
      // With no cut, the bytes are kept until a later block or Finish ends the chunk.
      pending_.insert(pending_.end(), bytes, bytes + used);
    }
    bytes += used;
    size -= used;
  }
}

size_t TChunker::Scan(const uint8_t* bytes, size_t size) {
  const uint32_t start = chunk_length_;
  const uint32_t min_size = parameters_.min_size;
  const uint32_t average_size = parameters_.average_size;
  const uint32_t max_size = parameters_.max_size;
  // The hash is worked on as a local and stored back at the end, so a chunk resumes mid-hash in
  // the next block.
  uint64_t hash = hash_;
  size_t at = 0;
  cut_found_ = false;
  // The first min_size bytes are never cut, so they need no hash: a cut
  // depends on the 64 bytes before it only.
  if (start < min_size) at = std::min<size_t>(size, min_size - start);
  // Phase one applies the stricter mask while the chunk is shorter than average_size. For example,
  // with min 4,096, a chunk already 1,000 bytes long and a 5,000-byte block, the skip above takes
  // 3,096 bytes and hashing starts at block offset 3,096.
  if (start + at >= min_size && start + at < average_size) {
    const size_t stop = std::min<size_t>(size, average_size - start);
    for (; at < stop; ++at) {
      hash = (hash << 1) + kGearTable[bytes[at]];
      if ((hash & mask_before_average_) == 0) {
        // The byte that satisfies the mask belongs to the chunk, so it is counted before the loop
        // ends.
        ++at;
        cut_found_ = true;
        break;
      }
    }
  }
  // Phase two, with the looser mask, continues in the same block when phase one reached
  // average_size without a cut, or starts here when the chunk was already past the average.
  if (!cut_found_ && start + at >= average_size && start + at < max_size) {
    // stop caps the chunk at max_size bytes.
    const size_t stop = std::min<size_t>(size, max_size - start);
    for (; at < stop; ++at) {
      hash = (hash << 1) + kGearTable[bytes[at]];
      if ((hash & mask_after_average_) == 0) {
        ++at;
        cut_found_ = true;
        break;
      }
    }
  }
  chunk_length_ = start + static_cast<uint32_t>(at);
  // Reaching max_size without a hash hit still ends the chunk. The caller sees cut_found_ and
  // calls Cut, so the next Scan never starts at max_size.
  if (chunk_length_ == max_size) cut_found_ = true;
  hash_ = hash;
  return at;
}

void TChunker::Cut(const uint8_t* chunk_bytes, uint32_t length, std::vector<TChunk>& chunks) {
  // chunk_start_ advances by each length, so offsets run contiguously from 0.
  chunks.push_back({chunk_start_, length, ChunkDigest(chunk_bytes, length)});
  chunk_start_ += length;
  chunk_length_ = 0;
  // The hash restarts at zero for every chunk, so a chunk's cut depends on none of the bytes
  // before its start.
  hash_ = 0;
  pending_.clear();
}

void TChunker::Finish(std::vector<TChunk>& chunks) {
  // Every uncut block was appended to pending_, so it holds exactly the bytes since the last cut.
  // An empty stream, or one that ended on a cut, adds nothing.
  if (chunk_length_ > 0) Cut(pending_.data(), chunk_length_, chunks);
  // Only the offset needs resetting here; length, hash and buffer were reset by Cut or were never
  // set.
  chunk_start_ = 0;
}

std::vector<TChunk> ChunksOf(std::string_view bytes, const TChunkParameters& parameters) {
  TChunker chunker(parameters);
  std::vector<TChunk> chunks;
  // The reserve guesses one chunk per average_size bytes plus one; if there are more chunks, the
  // vector simply grows.
  chunks.reserve(bytes.size() / parameters.average_size + 1);
  chunker.Feed(bytes.data(), bytes.size(), chunks);
  chunker.Finish(chunks);
  return chunks;
}

}  // namespace gs
