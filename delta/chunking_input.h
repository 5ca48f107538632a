// The cut rule as one more input of the file loop (TSecHash::FeedFile,
// ReadFileDigests), so that a file is cut into chunks in the read that
// digests it.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "delta/chunk_rule.h"
#include "digest/digest_input.h"

namespace gs {

class TChunkingInput final : public TDigestInput {
 public:
  explicit TChunkingInput(const TChunkParameters& parameters = kDefaultChunkParameters) : chunker_(parameters) {}

  void Update(const void* data, size_t size) override { chunker_.Feed(data, size, chunks_); }
  // The chunks of every byte fed; the input then starts a new stream.
  std::vector<TChunk> Finish() {
    chunker_.Finish(chunks_);
    std::vector<TChunk> chunks = std::move(chunks_);
    chunks_.clear();
    return chunks;
  }

 private:
  TChunker chunker_;
  std::vector<TChunk> chunks_;
};

}  // namespace gs
