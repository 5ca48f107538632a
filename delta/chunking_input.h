// The cut rule as one more input of the file loop (TSecHash::FeedFile,
// ReadFileDigests, the digest workers' reads), so that a file is cut into
// chunks in the read that digests it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "delta/chunk_rule.h"
#include "digest/digest_input.h"
#include "digest/digest_workers.h"

namespace gs {

class TChunkingInput final : public TDigestInput {
 public:
  explicit TChunkingInput(const TChunkParameters& parameters = kDefaultChunkParameters) : chunker_(parameters) {}

  void Update(const void* data, size_t size) override { chunker_.Feed(data, size, chunks_); }
  const TChunkParameters& Parameters() const { return chunker_.Parameters(); }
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

// A file's chunks and the rule they were cut by.
struct TFileChunks {
  TChunkParameters parameters = kDefaultChunkParameters;
  std::vector<TChunk> chunks;

  // Whether the chunks cover exactly size bytes: cut from a file of that size.
  bool Cover(uint64_t size) const;
};

// For the digest workers: a chunking input of the default rule for the
// reads of the files paths names, none for other files. Safe on any thread.
TDigestWorkers::TAlsoFed ChunkingInputsFor(std::set<std::filesystem::path> paths);

// The chunks of every byte an input of ChunkingInputsFor was fed; nullopt
// for no input or another kind.
std::optional<TFileChunks> ChunksFedTo(std::unique_ptr<TDigestInput> input);

}  // namespace gs
