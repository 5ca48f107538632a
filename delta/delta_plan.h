// How to build a new version of a file from the old one and the chunk index
// of the new: the chunks the old file has are copied from it, the others
// fetched from the server as byte ranges, from the file's start to its end.
#pragma once

#include <cstdint>
#include <vector>

#include "delta/chunk_index.h"
#include "delta/chunk_rule.h"

namespace gs {

// Missing chunks closer than this are fetched as one range with the bytes
// between them: a request costs about as much as that many bytes.
inline constexpr uint64_t kMergedGapBytes = 64 * 1024;

enum class TDeltaStepKind {
  Copy,   // old file's bytes [source_offset, source_offset + length)
  Fetch,  // new file's bytes [target_offset, target_offset + length), one single-range request
};

// One step; the steps in order write the new file from offset 0 on, each
// at target_offset.
struct TDeltaStep {
  TDeltaStepKind kind = TDeltaStepKind::Fetch;
  uint64_t target_offset = 0;  // where its bytes go in the new file
  uint64_t source_offset = 0;  // Copy: where they are in the old file
  uint64_t length = 0;

  friend bool operator==(const TDeltaStep&, const TDeltaStep&) = default;
};

struct TDeltaPlan {
  std::vector<TDeltaStep> steps;
  uint64_t fetch_bytes = 0;
  uint64_t copy_bytes = 0;
  // Whether building the file so is worth it: false for an empty file and
  // when more than half of its bytes would be fetched (the whole file in
  // one request is then about as cheap and simpler).
  bool worth_delta = false;
};

// The plan for the new file that index describes from the old file's
// chunks, cut by the index's parameters (full digests, as TChunker gives
// them). A chunk of the new file is copied when an old chunk has its length
// and its digest (truncated to the index's width); neighbouring copies that
// are neighbours in the old file too are one step. Missing chunks next to
// each other or less than kMergedGapBytes apart are one fetch, the chunks
// between them fetched too.
TDeltaPlan PlanDelta(const TChunkIndex& index, const std::vector<TChunk>& old_chunks);

}  // namespace gs
