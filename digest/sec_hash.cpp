#include "digest/sec_hash.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "core/screen_cursor.h"
#include "core/system/read_only_file.h"
#include "digest/sha1_instructions.h"

namespace gs {
namespace {

constexpr size_t kBlockSize = 64;
// Where the message length in bits goes in the last block.
constexpr size_t kLengthOffset = 56;

constexpr uint32_t RotateLeft(uint32_t value, int bits) {
  return (value << bits) | (value >> (32 - bits));
}

constexpr uint32_t BigEndianWord(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// The constant K of each of the 80 rounds: one value for every 20 rounds.
constexpr std::array<uint32_t, 80> RoundConstants() {
  constexpr uint32_t kPerTwentyRounds[4] = {0x5A827999, 0x6ED9EBA1, 0x8F1BBCDC, 0xCA62C1D6};
  std::array<uint32_t, 80> constants{};
  for (size_t t = 0; t < constants.size(); ++t) constants[t] = kPerTwentyRounds[t / 20];
  return constants;
}

}  // namespace

// A block's working variables and schedule live in an object of their own, on
// the stack of the call that compresses, so that the const Final can compress
// too and the compiler keeps the working variables in registers.
class TSecHash::TBlockTransform {
 public:
  // One SHA-1 compression of the 64-byte block into the chaining values hash.
  void TransformBlock(uint32_t (&hash)[5], const uint8_t* block);

 private:
  // Round t (0 to 79) on the working variables, f being the value of the
  // round's logical function of B, C and D.
  void RoundStep(int t, uint32_t f);

  // Index of each working variable in FWork.
  enum : int { A, B, C, D, E };

  // Constant K of every round, so round t takes W and K at t.
  static constexpr std::array<uint32_t, 80> FRoundConst = RoundConstants();

  uint32_t FWork[5];       // working variables A to E of the block being compressed
  uint32_t FSchedule[80];  // message schedule W0 to W79 of the block being compressed
};

void TSecHash::TBlockTransform::RoundStep(int t, uint32_t f) {
  const uint32_t temp = f + FWork[E] + FSchedule[t] + FRoundConst[t] + RotateLeft(FWork[A], 5);
  FWork[E] = FWork[D];
  FWork[D] = FWork[C];
  FWork[C] = RotateLeft(FWork[B], 30);
  FWork[B] = FWork[A];
  FWork[A] = temp;
}

void TSecHash::TBlockTransform::TransformBlock(uint32_t (&hash)[5], const uint8_t* block) {
  std::copy(hash, hash + 5, FWork);
  for (int t = 0; t < 16; ++t) FSchedule[t] = BigEndianWord(block + 4 * t);
  for (int t = 16; t < 80; ++t) {
    FSchedule[t] = RotateLeft(FSchedule[t - 3] ^ FSchedule[t - 8] ^ FSchedule[t - 14] ^ FSchedule[t - 16], 1);
  }
  // Unrolled, the working variables stay in registers throughout.
#pragma GCC unroll 20
  for (int t = 0; t < 20; ++t) RoundStep(t, (FWork[B] & FWork[C]) | (~FWork[B] & FWork[D]));
#pragma GCC unroll 20
  for (int t = 20; t < 40; ++t) RoundStep(t, FWork[B] ^ FWork[C] ^ FWork[D]);
#pragma GCC unroll 20
  for (int t = 40; t < 60; ++t) {
    RoundStep(t, (FWork[B] & FWork[C]) | (FWork[B] & FWork[D]) | (FWork[C] & FWork[D]));
  }
#pragma GCC unroll 20
  for (int t = 60; t < 80; ++t) RoundStep(t, FWork[B] ^ FWork[C] ^ FWork[D]);
  for (int i = 0; i < 5; ++i) hash[i] += FWork[i];
}

TSecHash::TSecHash(TSecHashCompression compression)
    : FUseShaInstructions(compression == TSecHashCompression::Fastest && ProcessorHasShaInstructions()) {
  InitContext();
}

void TSecHash::InitContext() {
  FHash[0] = 0x67452301;
  FHash[1] = 0xEFCDAB89;
  FHash[2] = 0x98BADCFE;
  FHash[3] = 0x10325476;
  FHash[4] = 0xC3D2E1F0;
  FLength = 0;
}

void TSecHash::CompressBlocks(uint32_t (&hash)[5], const uint8_t* blocks, size_t block_count) const {
  if (FUseShaInstructions) {
    Sha1CompressWithInstructions(hash, blocks, block_count);
    return;
  }
  TBlockTransform transform;
  for (; block_count > 0; --block_count, blocks += kBlockSize) transform.TransformBlock(hash, blocks);
}

void TSecHash::Update(const void* data, size_t size) {
  if (size == 0) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  const size_t held = static_cast<size_t>(FLength % kBlockSize);
  FLength += size;
  // Bytes that complete the block begun by earlier calls.
  if (held > 0) {
    const size_t taken = std::min(size, kBlockSize - held);
    std::memcpy(FBlock + held, bytes, taken);
    if (held + taken < kBlockSize) return;
    CompressBlocks(FHash, FBlock, 1);
    bytes += taken;
    size -= taken;
  }
  // Whole blocks straight from the caller's bytes; the rest waits in FBlock.
  const size_t whole_blocks = size / kBlockSize;
  if (whole_blocks > 0) CompressBlocks(FHash, bytes, whole_blocks);
  std::memcpy(FBlock, bytes + whole_blocks * kBlockSize, size % kBlockSize);
}

TSecHashDigest TSecHash::Final() const {
  // Padding: the 0 to 63 bytes held, the byte 80 hex, zeros and the length in
  // bits as a big-endian 64-bit number. When the length does not fit behind
  // the 80 hex it goes into a block of its own. All of it is compressed into a
  // copy of the chaining values, so the message can go on.
  const size_t held = static_cast<size_t>(FLength % kBlockSize);
  uint8_t last_blocks[2 * kBlockSize] = {};
  std::memcpy(last_blocks, FBlock, held);
  last_blocks[held] = 0x80;
  const size_t block_count = held < kLengthOffset ? 1 : 2;
  uint8_t* length = last_blocks + (block_count - 1) * kBlockSize + kLengthOffset;
  const uint64_t bit_count = FLength * 8;
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(bit_count >> (56 - 8 * i));

  uint32_t hash[5];
  std::copy(FHash, FHash + 5, hash);
  CompressBlocks(hash, last_blocks, block_count);
  return {hash[0], hash[1], hash[2], hash[3], hash[4]};
}

void TSecHash::FeedFile(const std::filesystem::path& path, std::initializer_list<TDigestInput*> digests) {
  TScopedScreenCursor hourglass(crHourGlass);

  // Whatever keeps the file from opening, the user is told the same.
  std::optional<TReadOnlyFile> file;
  try {
    file.emplace(path);
  } catch (...) {
    throw ESecHashException();
  }

  // Most digests are of bytes fed as they arrive: the buffer is made only
  // for the first file (a large allocation costs a mapping of its own).
  if (!FReadBuffer) FReadBuffer = std::make_unique_for_overwrite<uint8_t[]>(kReadSize);
  for (uint64_t remaining = file->Size(); remaining > 0;) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining, kReadSize));
    file->Read(FReadBuffer.get(), piece);
    for (TDigestInput* digest : digests) digest->Update(FReadBuffer.get(), piece);
    remaining -= piece;
  }
  file->Close();
}

void TSecHash::HashFile(const std::filesystem::path& path, TSecHashDigest& digest) {
  InitContext();
  FeedFile(path, {this});
  digest = Final();
}

}  // namespace gs
