#include "delta/delta_plan.h"

#include <unordered_map>

namespace gs {
namespace {

// An old chunk by its length and truncated digest.
struct TChunkKey {
  uint32_t length;
  uint64_t digest;
  bool operator==(const TChunkKey&) const = default;
};

struct TChunkKeyHash {
  size_t operator()(const TChunkKey& key) const {
    // The digest is already a hash; the length only spreads equal digests.
    return static_cast<size_t>(key.digest ^ (uint64_t{key.length} * 0x9e3779b97f4a7c15));
  }
};

using TOldChunks = std::unordered_map<TChunkKey, uint64_t, TChunkKeyHash>;

TOldChunks OldChunksByKey(const std::vector<TChunk>& old_chunks, unsigned digest_bytes) {
  TOldChunks by_key;
  by_key.reserve(old_chunks.size());
  for (const TChunk& chunk : old_chunks) {
    by_key.emplace(TChunkKey{chunk.length, TruncatedChunkDigest(chunk.digest, digest_bytes)}, chunk.offset);
  }
  return by_key;
}

// Adds a chunk's step, joined to the last step when it goes on where that
// one ends (in the old file too, for a copy).
void AddStep(std::vector<TDeltaStep>& steps, const TDeltaStep& step) {
  if (!steps.empty()) {
    TDeltaStep& last = steps.back();
    const bool joins = last.kind == step.kind && last.target_offset + last.length == step.target_offset &&
                       (step.kind == TDeltaStepKind::Fetch || last.source_offset + last.length == step.source_offset);
    if (joins) {
      last.length += step.length;
      return;
    }
  }
  steps.push_back(step);
}

// The steps with every gap of copies shorter than kMergedGapBytes between
// two fetches fetched too.
std::vector<TDeltaStep> WithSmallGapsFetched(const std::vector<TDeltaStep>& steps) {
  std::vector<TDeltaStep> merged;
  size_t last_fetch = SIZE_MAX;
  uint64_t copied_since = 0;
  for (const TDeltaStep& step : steps) {
    if (step.kind == TDeltaStepKind::Copy) {
      merged.push_back(step);
      copied_since += step.length;
    } else if (last_fetch != SIZE_MAX && copied_since < kMergedGapBytes) {
      merged.resize(last_fetch + 1);
      merged.back().length = step.target_offset + step.length - merged.back().target_offset;
      copied_since = 0;
    } else {
      merged.push_back(step);
      last_fetch = merged.size() - 1;
      copied_since = 0;
    }
  }
  return merged;
}

}  // namespace

TDeltaPlan PlanDelta(const TChunkIndex& index, const std::vector<TChunk>& old_chunks) {
  const TOldChunks old_by_key = OldChunksByKey(old_chunks, index.digest_bytes);
  std::vector<TDeltaStep> steps;
  uint64_t target = 0;
  for (const TChunkIndexEntry& chunk : index.chunks) {
    const auto found = old_by_key.find({chunk.length, chunk.digest});
    if (found != old_by_key.end()) {
      AddStep(steps, {TDeltaStepKind::Copy, target, found->second, chunk.length});
    } else {
      AddStep(steps, {TDeltaStepKind::Fetch, target, 0, chunk.length});
    }
    target += chunk.length;
  }
  TDeltaPlan plan;
  plan.steps = WithSmallGapsFetched(steps);
  for (const TDeltaStep& step : plan.steps) {
    (step.kind == TDeltaStepKind::Copy ? plan.copy_bytes : plan.fetch_bytes) += step.length;
  }
  plan.worth_delta = index.file_size > 0 && plan.fetch_bytes * 2 <= index.file_size;
  return plan;
}

}  // namespace gs
