// The plan of copies and fetched ranges that builds a new file from the old
// one's chunks.
#include "delta/delta_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/delta/random_bytes.h"

namespace gs {
namespace {

constexpr uint32_t K = 1024;
constexpr TDeltaStepKind kCopy = TDeltaStepKind::Copy;
constexpr TDeltaStepKind kFetch = TDeltaStepKind::Fetch;

// A chunk of the tables below: its length and a name for its content.
struct TNamedChunk {
  uint32_t length;
  // A letter naming the content: chunks with the same letter get the same digest, in the new index
  // and the old list alike.
  char content;
};

// Each digest is 0x5151515151510000 plus the letter, cut to the index's width, and file_size is
// the sum of the lengths.
TChunkIndex IndexOfNamed(const std::vector<TNamedChunk>& chunks) {
  TChunkIndex index;
  for (const TNamedChunk& chunk : chunks) {
    index.chunks.push_back({chunk.length, TruncatedChunkDigest(0x5151515151510000u + chunk.content, kChunkDigestBytes)});
    index.file_size += chunk.length;
  }
  return index;
}

// The old file's chunks with full digests, whose low bytes alone match.
std::vector<TChunk> OldOfNamed(const std::vector<TNamedChunk>& chunks) {
  std::vector<TChunk> old_chunks;
  uint64_t offset = 0;
  for (const TNamedChunk& chunk : chunks) {
    // Offsets run on from the lengths, so an old chunk's offset is the source offset that a copy
    // step names.
    old_chunks.push_back({offset, chunk.length, 0xabcd515151510000u + chunk.content});
    offset += chunk.length;
  }
  return old_chunks;
}

// Steps are kind, target offset, source offset and length, with a fetch's source at 0. Matches
// read from adjacent old bytes merge into one copy. A chunk matches only with equal length and
// digest. As the gap cases show, copies under 64 KiB in all between fetches are fetched with them.
TEST(DeltaPlan, StepsAndVerdicts) {
  const struct {
    const char* name;
    std::vector<TNamedChunk> new_chunks;
    std::vector<TNamedChunk> old_chunks;
    std::vector<TDeltaStep> steps;
    // In these cases the plan is worth it exactly when the fetched bytes are at most the copied
    // ones: 64 KiB each passes, 84 against 64 does not, and an empty file never does.
    bool worth;
  } cases[] = {
      {"all local: one copy", {{16 * K, 'a'}, {20 * K, 'b'}, {5 * K, 'c'}}, {{16 * K, 'a'}, {20 * K, 'b'}, {5 * K, 'c'}},
       {{kCopy, 0, 0, 41 * K}}, true},
      {"all missing: one fetch", {{16 * K, 'a'}, {20 * K, 'b'}}, {{16 * K, 'x'}, {20 * K, 'y'}},
       {{kFetch, 0, 0, 36 * K}}, false},
      {"no old file", {{16 * K, 'a'}}, {}, {{kFetch, 0, 0, 16 * K}}, false},
      {"same content, other length: missing", {{16 * K, 'a'}, {60 * K, 'b'}}, {{17 * K, 'a'}, {60 * K, 'b'}},
       {{kFetch, 0, 0, 16 * K}, {kCopy, 16 * K, 17 * K, 60 * K}}, true},
      {"alternating with gaps of 64 KiB: kept apart",
       {{32 * K, 'a'}, {64 * K, 'b'}, {32 * K, 'c'}, {64 * K, 'd'}, {32 * K, 'e'}},
       {{64 * K, 'b'}, {64 * K, 'd'}},
       {{kFetch, 0, 0, 32 * K}, {kCopy, 32 * K, 0, 64 * K}, {kFetch, 96 * K, 0, 32 * K}, {kCopy, 128 * K, 64 * K, 64 * K},
        {kFetch, 192 * K, 0, 32 * K}},
       true},
      {"alternating with gaps under 64 KiB: one fetch",
       {{8 * K, 'a'}, {60 * K, 'b'}, {8 * K, 'c'}, {60 * K, 'd'}, {8 * K, 'e'}, {64 * K, 'f'}},
       {{60 * K, 'b'}, {60 * K, 'd'}, {64 * K, 'f'}},
       {{kFetch, 0, 0, 144 * K}, {kCopy, 144 * K, 120 * K, 64 * K}}, false},
      {"a gap of two copies under 64 KiB in all is fetched",
       {{8 * K, 'a'}, {30 * K, 'b'}, {30 * K, 'c'}, {8 * K, 'd'}, {64 * K, 'e'}, {64 * K, 'f'}},
       {{30 * K, 'c'}, {30 * K, 'b'}, {64 * K, 'e'}, {64 * K, 'f'}},
       {{kFetch, 0, 0, 76 * K}, {kCopy, 76 * K, 60 * K, 128 * K}}, true},
      {"change at the start", {{16 * K, 'x'}, {64 * K, 'b'}, {64 * K, 'c'}}, {{16 * K, 'a'}, {64 * K, 'b'}, {64 * K, 'c'}},
       {{kFetch, 0, 0, 16 * K}, {kCopy, 16 * K, 16 * K, 128 * K}}, true},
      {"change at the end", {{64 * K, 'a'}, {64 * K, 'b'}, {4 * K, 'y'}}, {{64 * K, 'a'}, {64 * K, 'b'}, {3 * K, 'z'}},
       {{kCopy, 0, 0, 128 * K}, {kFetch, 128 * K, 0, 4 * K}}, true},
      {"old file longer", {{64 * K, 'b'}, {64 * K, 'c'}}, {{10 * K, 'a'}, {64 * K, 'b'}, {64 * K, 'c'}, {9 * K, 'd'}},
       {{kCopy, 0, 10 * K, 128 * K}}, true},
      {"old file shorter", {{64 * K, 'a'}, {64 * K, 'b'}, {20 * K, 'c'}}, {{64 * K, 'a'}},
       {{kCopy, 0, 0, 64 * K}, {kFetch, 64 * K, 0, 84 * K}}, false},
      {"chunks moved: copies from their places", {{64 * K, 'b'}, {64 * K, 'a'}}, {{64 * K, 'a'}, {64 * K, 'b'}},
       {{kCopy, 0, 64 * K, 64 * K}, {kCopy, 64 * K, 0, 64 * K}}, true},
      {"a chunk twice: copied twice", {{64 * K, 'a'}, {64 * K, 'a'}}, {{64 * K, 'a'}},
       {{kCopy, 0, 0, 64 * K}, {kCopy, 64 * K, 0, 64 * K}}, true},
      {"exactly half fetched", {{64 * K, 'a'}, {64 * K, 'b'}}, {{64 * K, 'a'}},
       {{kCopy, 0, 0, 64 * K}, {kFetch, 64 * K, 0, 64 * K}}, true},
      {"empty file", {}, {{64 * K, 'a'}}, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TDeltaPlan plan = PlanDelta(IndexOfNamed(c.new_chunks), OldOfNamed(c.old_chunks));
    EXPECT_EQ(plan.steps, c.steps);
    uint64_t fetched = 0, copied = 0;
    // The expected totals come from the expected steps; the conditional picks which sum each
    // length adds to.
    for (const TDeltaStep& step : c.steps) (step.kind == kFetch ? fetched : copied) += step.length;
    EXPECT_EQ(plan.fetch_bytes, fetched);
    EXPECT_EQ(plan.copy_bytes, copied);
    EXPECT_EQ(plan.worth_delta, c.worth);
  }
}

// The steps carried out on real bytes give the new file, fetching about the
// changed bytes and a chunk or two around each change.
TEST(DeltaPlan, BuildsTheNewFileFromCutFiles) {
  // Three edits on 4 MiB. At 3,000,000, 30,000 bytes replace 10,000; at 1,000,000, 5,000 bytes go;
  // at 200,000, 7,000 come in. Only the 37,000 new bytes cannot be copied.
  const std::string old_file = RandomBytes(4 << 20, 21);
  std::string new_file = old_file;
  new_file.replace(3'000'000, 10'000, RandomBytes(30'000, 22));
  new_file.erase(1'000'000, 5'000);
  new_file.insert(200'000, RandomBytes(7'000, 23));
  const TChunkIndex index = ChunkIndexOf(ChunksOf(new_file), kDefaultChunkParameters, new_file.size(), {});
  const TDeltaPlan plan = PlanDelta(index, ChunksOf(old_file));
  std::string built;
  for (const TDeltaStep& step : plan.steps) {
    // Steps must come in target order without gaps, each starting where the built bytes end.
    ASSERT_EQ(step.target_offset, built.size());
    // A fetch takes its range from the new file at its target offset, and a copy takes its range
    // from the old one at its source offset.
    built += step.kind == kCopy ? old_file.substr(step.source_offset, step.length)
                                : new_file.substr(step.target_offset, step.length);
  }
  EXPECT_EQ(built, new_file);
  EXPECT_TRUE(plan.worth_delta);
  // Every byte of the new file is either copied or fetched, never both.
  EXPECT_EQ(plan.fetch_bytes + plan.copy_bytes, new_file.size());
  EXPECT_GE(plan.fetch_bytes, 37'000u);
  // Beyond the new bytes, at most two chunks of the longest size on each side of each of the three
  // edits are fetched.
  EXPECT_LE(plan.fetch_bytes, 37'000u + 3 * 2 * kDefaultChunkParameters.max_size);
}

}  // namespace
}  // namespace gs
