#include "digest/sec_hash.h"

#include <algorithm>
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

}  // namespace

TSecHash::TSecHash(TSecHashCompression compression)
    : FUseShaInstructions(compression == TSecHashCompression::Fastest && ProcessorHasShaInstructions()),
      FReadBuffer(std::make_unique_for_overwrite<uint8_t[]>(kReadSize)) {}

void TSecHash::InitContext() {
  FHash[0] = 0x67452301;
  FHash[1] = 0xEFCDAB89;
  FHash[2] = 0x98BADCFE;
  FHash[3] = 0x10325476;
  FHash[4] = 0xC3D2E1F0;
  std::fill(FRoundConst, FRoundConst + 20, 0x5A827999u);
  std::fill(FRoundConst + 20, FRoundConst + 40, 0x6ED9EBA1u);
  std::fill(FRoundConst + 40, FRoundConst + 60, 0x8F1BBCDCu);
  std::fill(FRoundConst + 60, FRoundConst + 80, 0xCA62C1D6u);
}

void TSecHash::RoundStep(int t, uint32_t f) {
  const uint32_t temp = f + FWork[E] + FSchedule[t] + FRoundConst[t] + RotateLeft(FWork[A], 5);
  FWork[E] = FWork[D];
  FWork[D] = FWork[C];
  FWork[C] = RotateLeft(FWork[B], 30);
  FWork[B] = FWork[A];
  FWork[A] = temp;
}

void TSecHash::TransformBlock() {
  std::copy(FHash, FHash + 5, FWork);
  for (int t = 0; t < 16; ++t) FSchedule[t] = BigEndianWord(FBlock + 4 * t);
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
  for (int i = 0; i < 5; ++i) FHash[i] += FWork[i];
}

void TSecHash::CompressBlocks(const uint8_t* blocks, size_t block_count) {
  if (FUseShaInstructions) {
    Sha1CompressWithInstructions(FHash, blocks, block_count);
    return;
  }
  for (; block_count > 0; --block_count, blocks += kBlockSize) {
    std::memcpy(FBlock, blocks, kBlockSize);
    TransformBlock();
  }
}

void TSecHash::CompressFBlock() {
  if (FUseShaInstructions) {
    Sha1CompressWithInstructions(FHash, FBlock, 1);
  } else {
    TransformBlock();
  }
}

void TSecHash::HashFile(const std::filesystem::path& path, TSecHashDigest& digest) { HashFile(path, digest, {}); }

void TSecHash::HashFile(const std::filesystem::path& path, TSecHashDigest& digest,
                        const std::function<void(const uint8_t* data, size_t size)>& also) {
  ScopedScreenCursor hourglass(crHourGlass);
  InitContext();

  // Whatever keeps the file from opening, the user is told the same.
  std::optional<ReadOnlyFile> file;
  try {
    file.emplace(path);
  } catch (...) {
    throw ESecHashException();
  }

  const uint64_t size = file->Size();
  uint64_t remaining = size;
  while (remaining >= kBlockSize) {
    const size_t piece = static_cast<size_t>(std::min<uint64_t>(remaining - remaining % kBlockSize, kReadSize));
    file->Read(FReadBuffer.get(), piece);
    if (also) also(FReadBuffer.get(), piece);
    CompressBlocks(FReadBuffer.get(), piece / kBlockSize);
    remaining -= piece;
  }

  // Padding: the 0 to 63 bytes left, the byte 80 hex, zeros and the length in
  // bits as a big-endian 64-bit number. When the length does not fit behind
  // the 80 hex it goes into a block of its own.
  const size_t tail = static_cast<size_t>(remaining);
  std::memset(FBlock, 0, kBlockSize);
  if (tail > 0) {
    file->Read(FBlock, tail);
    if (also) also(FBlock, tail);
  }
  FBlock[tail] = 0x80;
  if (tail >= kLengthOffset) {
    CompressFBlock();
    std::memset(FBlock, 0, kBlockSize);
  }
  const uint64_t bit_count = size * 8;
  for (int i = 0; i < 8; ++i) FBlock[kLengthOffset + i] = static_cast<uint8_t>(bit_count >> (56 - 8 * i));
  CompressFBlock();
  file->Close();

  digest = {FHash[0], FHash[1], FHash[2], FHash[3], FHash[4]};
}

}  // namespace gs
