// The cut rule: the same chunks whatever blocks it is fed, cuts that an
// insertion or a deletion moves only around it, the sizes held, and the
// chunk digest.
#include "delta/chunk_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/exceptions.h"
#include "tests/delta/random_bytes.h"

namespace gs {
namespace {

constexpr TChunkParameters kRule = kDefaultChunkParameters;

std::vector<TChunk> ChunksInBlocks(const std::string& bytes, const std::vector<size_t>& block_sizes) {
  TChunker chunker;
  std::vector<TChunk> chunks;
  size_t at = 0;
  for (size_t i = 0; at < bytes.size(); ++i) {
    const size_t size = std::min(block_sizes[i % block_sizes.size()], bytes.size() - at);
    chunker.Feed(bytes.data() + at, size, chunks);
    at += size;
  }
  chunker.Finish(chunks);
  return chunks;
}

// The chunks of one file that another has too, by length and digest.
size_t SharedChunks(const std::vector<TChunk>& chunks, const std::vector<TChunk>& others) {
  std::set<std::pair<uint32_t, uint64_t>> known;
  for (const TChunk& chunk : others) known.emplace(chunk.length, chunk.digest);
  size_t shared = 0;
  for (const TChunk& chunk : chunks) shared += known.count({chunk.length, chunk.digest});
  return shared;
}

void ExpectChunksCover(const std::vector<TChunk>& chunks, const std::string& bytes) {
  uint64_t offset = 0;
  for (const TChunk& chunk : chunks) {
    ASSERT_EQ(chunk.offset, offset);
    EXPECT_EQ(chunk.digest, ChunkDigest(bytes.data() + offset, chunk.length));
    offset += chunk.length;
  }
  EXPECT_EQ(offset, bytes.size());
}

// The rule is part of the index format: a publishing tool and a game
// starter of other versions must cut these bytes exactly so.
TEST(ChunkRule, CutsFixedBytesWhereTheFormatSays) {
  const std::string bytes = RandomBytes(1 << 20, 1);
  const std::vector<TChunk> chunks = ChunksOf(bytes);
  ExpectChunksCover(chunks, bytes);
  std::vector<uint32_t> first_lengths;
  for (size_t i = 0; i < 8; ++i) first_lengths.push_back(chunks[i].length);
  EXPECT_EQ(first_lengths, (std::vector<uint32_t>{11373, 18460, 19521, 22342, 16934, 18063, 19013, 7667}));
  EXPECT_EQ(chunks.size(), 56u);
  EXPECT_EQ(ChunkDigest("", 0), 644206230236778761u);
  EXPECT_EQ(ChunkDigest(bytes.data(), bytes.size()), 409181360410998821u);
}

TEST(ChunkRule, SameChunksWhateverTheBlocks) {
  const std::string bytes = RandomBytes(600 * 1024 + 17, 2);
  const std::vector<TChunk> whole = ChunksOf(bytes);
  const std::vector<std::vector<size_t>> block_sizes = {
      {1}, {7}, {4096}, {kRule.min_size - 1, kRule.max_size + 1}, {65536}, {1 << 20}, {3, 50000, 1, 16384, 999}};
  for (const std::vector<size_t>& sizes : block_sizes) {
    SCOPED_TRACE(sizes.front());
    EXPECT_EQ(ChunksInBlocks(bytes, sizes), whole);
  }
}

TEST(ChunkRule, SizesHeldOnRandomAndOnUniformBytes) {
  const std::string random = RandomBytes(8 << 20, 3);
  const std::vector<TChunk> chunks = ChunksOf(random);
  ExpectChunksCover(chunks, random);
  for (size_t i = 0; i + 1 < chunks.size(); ++i) {
    ASSERT_GE(chunks[i].length, kRule.min_size) << i;
    ASSERT_LE(chunks[i].length, kRule.max_size) << i;
  }
  const double average = static_cast<double>(random.size()) / static_cast<double>(chunks.size());
  EXPECT_GT(average, 0.75 * kRule.average_size);
  EXPECT_LT(average, 1.5 * kRule.average_size);
  // Bytes that never meet the rule are cut at max_size, the tail shorter.
  const std::string zeros(5 * kRule.max_size + 100, '\0');
  const std::vector<TChunk> uniform = ChunksOf(zeros);
  ASSERT_EQ(uniform.size(), 6u);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(uniform[i].length, kRule.max_size);
  EXPECT_EQ(uniform[5].length, 100u);
  EXPECT_TRUE(ChunksOf("").empty());
  EXPECT_EQ(ChunksOf("abc"), (std::vector<TChunk>{{0, 3, ChunkDigest("abc", 3)}}));
}

// An edit changes the chunks around it and no others.
TEST(ChunkRule, InsertionsAndDeletionsChangeOnlyTheChunksAroundThem) {
  const std::string old_bytes = RandomBytes(4 << 20, 4);
  const std::vector<TChunk> old_chunks = ChunksOf(old_bytes);
  const struct {
    const char* name;
    size_t at;
    size_t removed;
    std::string inserted;
  } edits[] = {
      {"one byte inserted", 2'000'000, 0, "x"},
      {"100 KiB inserted", 1'234'567, 0, RandomBytes(100 * 1024, 5)},
      {"one byte deleted", 3'000'000, 1, ""},
      {"20 KiB deleted", 777'777, 20 * 1024, ""},
      {"at the start", 0, 0, "prefix"},
      {"at the end", old_bytes.size(), 0, "suffix"},
      {"replaced", 2'500'000, 5000, RandomBytes(5000, 6)},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(edit.name);
    std::string new_bytes = old_bytes;
    new_bytes.replace(edit.at, edit.removed, edit.inserted);
    const std::vector<TChunk> new_chunks = ChunksOf(new_bytes);
    // The inserted bytes' own chunks, and at most one more on each side of
    // the edit: the chunk it falls in and the one whose cut moved with it.
    const size_t own = edit.inserted.size() / kRule.min_size;
    EXPECT_GE(SharedChunks(new_chunks, old_chunks) + own + 3, new_chunks.size());
  }
}

TEST(ChunkRule, DigestTellsNearContentsApart) {
  const std::string bytes = RandomBytes(16 * 1024, 7);
  const uint64_t digest = ChunkDigest(bytes.data(), bytes.size());
  std::set<uint64_t> digests = {digest};
  for (size_t bit = 0; bit < 8 * 64; bit += 7) {
    std::string flipped = bytes;
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    digests.insert(ChunkDigest(flipped.data(), flipped.size()));
    flipped = bytes;
    flipped[flipped.size() - 1 - bit / 8] ^= static_cast<char>(1 << (bit % 8));
    digests.insert(ChunkDigest(flipped.data(), flipped.size()));
  }
  EXPECT_EQ(digests.size(), 1u + 2 * 74);
  // Trailing zeros and the length count.
  const std::string zeros(40, '\0');
  std::set<uint64_t> of_lengths;
  for (size_t length = 0; length <= zeros.size(); ++length) of_lengths.insert(ChunkDigest(zeros.data(), length));
  EXPECT_EQ(of_lengths.size(), zeros.size() + 1);
  EXPECT_EQ(TruncatedChunkDigest(0x1122334455667788, 6), 0x334455667788u);
  EXPECT_EQ(TruncatedChunkDigest(0x1122334455667788, 8), 0x1122334455667788u);
}

TEST(ChunkRule, RefusesRulesThatCannotCut) {
  const TChunkParameters rules[] = {
      {32, 16384, 65536},      // minimum too small to skip the hash's window
      {16384, 16384, 65536},   // minimum not below the average
      {4096, 12000, 65536},    // average no power of two
      {4096, 65536, 65536},    // maximum not above the average
      {4096, 16384, 65537},    // longer than an index's 16-bit length
  };
  for (const TChunkParameters& rule : rules) {
    EXPECT_FALSE(AreSaneChunkParameters(rule));
    EXPECT_THROW(TChunker{rule}, EInvalidOperation);
  }
  EXPECT_TRUE(AreSaneChunkParameters(kDefaultChunkParameters));
  EXPECT_TRUE(AreSaneChunkParameters({64, 128, 256}));
}

}  // namespace
}  // namespace gs
