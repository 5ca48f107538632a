// The SHA-1 digest (FIPS 180-1) of a whole file's content, the basis of the
// fingerprints by which the update decides what to fetch and what may start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/exceptions.h"

namespace gs {

// A file's SHA-1 digest as five numbers; the usual 20-byte digest is H0 to H4
// written one after the other, each most significant byte first.
struct TSecHashDigest {
  uint32_t H0;
  uint32_t H1;
  uint32_t H2;
  uint32_t H3;
  uint32_t H4;

  friend bool operator==(const TSecHashDigest&, const TSecHashDigest&) = default;
};

// The file to digest could not be opened: it is missing, a folder, or its name
// is not one the file system accepts.
class ESecHashException : public Exception {
 public:
  ESecHashException() : Exception(L"File not found !") {}
};

// How TSecHash compresses: with the processor's SHA instructions when it has
// them, or always with the portable code (the tests use this to check both).
enum class TSecHashCompression {
  Fastest,
  Portable,
};

// Digests files, one at a time. Keeps a read buffer for its whole life, so a
// digest allocates nothing.
class TSecHash {
 public:
  // Bytes asked for in one read: a multiple of the 64-byte block.
  static constexpr size_t kReadSize = size_t{1} << 20;

  explicit TSecHash(TSecHashCompression compression = TSecHashCompression::Fastest);
  TSecHash(const TSecHash&) = delete;
  TSecHash& operator=(const TSecHash&) = delete;

  // Stores the SHA-1 digest of the file's whole content in digest, under the
  // hourglass cursor; the cursor found on entry is put back on every exit. The
  // file is opened for reading only and may be in use by others.
  // Raises ESecHashException when the file cannot be opened, EInOutError when
  // its size cannot be taken, a read fails or comes back short (the file
  // shrank) or closing fails; digest is left as it was then.
  void HashFile(const std::filesystem::path& path, TSecHashDigest& digest);
  // The same, and hands each piece of the file to also as it is read, in
  // file order, so that a second digest of the file needs no second read.
  void HashFile(const std::filesystem::path& path, TSecHashDigest& digest,
                const std::function<void(const uint8_t* data, size_t size)>& also);

  // True when digests are compressed by the processor's SHA instructions.
  bool UsesShaInstructions() const { return FUseShaInstructions; }

 private:
  // Sets the chaining values to the initial hash value and fills the round
  // constants; touches nothing else.
  void InitContext();
  // One SHA-1 compression of FBlock into FHash.
  void TransformBlock();
  // Round t (0 to 79) on the working variables, f being the value of the
  // round's logical function of B, C and D.
  void RoundStep(int t, uint32_t f);

  // Compresses whole blocks straight from the read buffer.
  void CompressBlocks(const uint8_t* blocks, size_t block_count);
  // Compresses FBlock, the message's last block or one of its last two.
  void CompressFBlock();

  // Index of each working variable in FWork.
  enum : int { A, B, C, D, E };

  uint32_t FWork[5] = {};         // working variables A to E of the block being compressed
  uint32_t FHash[5] = {};         // chaining values H0 to H4; the digest after the last block
  uint8_t FBlock[64] = {};        // the message block compressed next, padded in place
  uint32_t FSchedule[80] = {};    // message schedule W0 to W79 of the block being compressed
  uint32_t FRoundConst[80] = {};  // constant K of every round, so round t takes W and K at t

  bool FUseShaInstructions;
  std::unique_ptr<uint8_t[]> FReadBuffer;  // kReadSize bytes, allocated with the component
};

}  // namespace gs
