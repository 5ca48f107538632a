// The SHA-1 digest (FIPS 180-1), the basis of the fingerprints by which the
// update decides what to fetch and what may start: of bytes as they come (a
// download's, say) and of a whole file's content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>

#include "core/exceptions.h"
#include "digest/digest_input.h"

namespace gs {

// A message's SHA-1 digest as five numbers; the usual 20-byte digest is H0 to
// H4 written one after the other, each most significant byte first.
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

// The SHA-1 digest of one message at a time, taken in pieces of any size
// (InitContext, Update, Final), and of files. Keeps the read buffer of its
// first file for the rest of its life, so later files allocate nothing.
class TSecHash final : public TDigestInput {
 public:
  // Bytes asked for in one read of a file.
  static constexpr size_t kReadSize = size_t{1} << 20;

  // Ready for a message, as after InitContext.
  explicit TSecHash(TSecHashCompression compression = TSecHashCompression::Fastest);
  TSecHash(const TSecHash&) = delete;
  TSecHash& operator=(const TSecHash&) = delete;

  // Starts a new, empty message; what was added before is dropped.
  void InitContext();
  // Adds size bytes to the message; data may be null when size is 0.
  void Update(const void* data, size_t size) override;
  // The digest of every byte added since InitContext. The message goes on:
  // later Update calls add to it as if Final had not been asked.
  TSecHashDigest Final() const;

  // Stores the SHA-1 digest of the file's whole content in digest, under the
  // hourglass cursor; the cursor found on entry is put back on every exit. The
  // file is opened for reading only and may be in use by others.
  // Raises ESecHashException when the file cannot be opened, EInOutError when
  // its size cannot be taken, a read fails or comes back short (the file
  // shrank) or closing fails; digest is left as it was then.
  // Starts a new message: whatever was added before is dropped.
  void HashFile(const std::filesystem::path& path, TSecHashDigest& digest);

  // Reads the file's whole content once, in pieces of up to kReadSize bytes
  // into this object's read buffer, and hands each piece, in file order, to
  // every one of digests, in the order given (list a digest that runs on a
  // thread of its own first, so that it works while the others do). Adds to
  // the messages the digests hold: start them first (this object's own with
  // InitContext). Cursor and exceptions as HashFile; on a failure the digests
  // hold a part of the file.
  void FeedFile(const std::filesystem::path& path, std::initializer_list<TDigestInput*> digests);

  // True when digests are compressed by the processor's SHA instructions.
  bool UsesShaInstructions() const { return FUseShaInstructions; }

 private:
  // The portable compression of one block (sec_hash.cpp), with the working
  // variables and the schedule of that block.
  class TBlockTransform;

  // Compresses block_count whole 64-byte blocks into the chaining values hash.
  void CompressBlocks(uint32_t (&hash)[5], const uint8_t* blocks, size_t block_count) const;

  uint32_t FHash[5] = {};   // chaining values H0 to H4 after the message's whole blocks
  uint8_t FBlock[64] = {};  // the message's bytes after its last whole block (FLength % 64 of them)
  uint64_t FLength = 0;     // bytes in the message

  bool FUseShaInstructions;
  std::unique_ptr<uint8_t[]> FReadBuffer;  // kReadSize bytes, allocated for the first file
};

}  // namespace gs
