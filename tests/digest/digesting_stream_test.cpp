/*
 * Tests that the digesting stream writes through to the file and reports the size and SHA-1 of
 * what the file finally holds. Truncating to zero starts the hash over. Truncating to the middle
 * keeps the size but gives no SHA-1. Kept bytes count once handed in by TakeKept, and a stream
 * made without SHA-1 only counts.
 */
#include "digest/digesting_stream.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/memory_receive_stream.h"

namespace gs {
namespace {

// The SHA-1 of the bytes in one piece, the value each case compares against.
TSecHashDigest Sha1Of(std::string_view bytes) {
  TSecHash sha1;
  sha1.Update(bytes.data(), bytes.size());
  return sha1.Final();
}

TEST(DigestingStreamTest, DigestsWhatTheFileEndsUpHolding) {
  struct Case {
    const char* what;
    bool sha1;
    std::function<void(TDigestingStream&)> write;
    std::optional<TSecHashDigest> expected_sha1;
    // Bytes the file holds before, kept from an earlier transfer.
    std::string_view kept = {};
  };
  const Case cases[] = {
      {"in pieces", true,
       [](TDigestingStream& s) {
         s.Write("hello ", 6);
         s.Write("world", 5);
       },
       Sha1Of("hello world")},
      {"a relocated body taken back out", true,
       [](TDigestingStream& s) {
         s.Write("moved", 5);
         s.Truncate(0);
         s.Write("hello world", 11);
       },
       Sha1Of("hello world")},
      {"cut back to the middle", true,
       [](TDigestingStream& s) {
         s.Write("hello world!", 12);
         s.Truncate(11);
       },
       std::nullopt},
      {"continued from kept bytes", true,
       [](TDigestingStream& s) {
         s.TakeKept("hello ", 6);
         s.Write("world", 5);
       },
       Sha1Of("hello world"), "hello "},
      {"counted only", false, [](TDigestingStream& s) { s.Write("hello world", 11); }, std::nullopt},
  };
  for (const Case& c : cases) {
    TMemoryReceiveStream file;
    // The kept bytes go into the file before the stream wraps it, as an earlier transfer would
    // have left them.
    file.Write(c.kept.data(), c.kept.size());
    TDigestingStream stream(file, c.sha1);
    c.write(stream);
    EXPECT_EQ(file.Bytes(), "hello world") << c.what;
    EXPECT_EQ(stream.Digests().size, 11u) << c.what;
    EXPECT_EQ(stream.Digests().sha1, c.expected_sha1) << c.what;
  }
}

}  // namespace
}  // namespace gs
