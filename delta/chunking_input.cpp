/*
 * Connects TChunkingInput to the digest workers: ChunkingInputsFor chooses which files get one,
 * and ChunksFedTo takes the chunks back out after the read.
 */
#include "delta/chunking_input.h"

namespace gs {

// Each chunk must start where the previous one ended, beginning at 0; for example, lengths 10 and
// 5 cover 15.
bool TFileChunks::Cover(uint64_t size) const {
  uint64_t covered = 0;
  for (const TChunk& chunk : chunks) {
    if (chunk.offset != covered) return false;
    covered += chunk.length;
  }
  return covered == size;
}

TDigestWorkers::TAlsoFed ChunkingInputsFor(std::set<std::filesystem::path> paths) {
  return [paths = std::move(paths)](const std::filesystem::path& path) -> std::unique_ptr<TDigestInput> {
    if (!paths.contains(path)) return nullptr;
    return std::make_unique<TChunkingInput>();
  };
}

std::optional<TFileChunks> ChunksFedTo(std::unique_ptr<TDigestInput> input) {
  auto* chunking = dynamic_cast<TChunkingInput*>(input.get());
  if (!chunking) return std::nullopt;
  return TFileChunks{chunking->Parameters(), chunking->Finish()};
}

}  // namespace gs
