/*
 * Places the publisher's upload tree by copying. PlaceUploadFiles skips each target that already
 * holds the published size and SHA-256 and streams the others through Copy, which digests while it
 * writes to a name aside and renames that file into place only when the digest matches.
 * TPartialCopy removes the aside file on every other way out. PlaceChunkIndexes rewrites a chunk
 * index only when its bytes differ.
 */
#include "tools/publish_upinfo/upload_tree.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>
#include <optional>
#include <vector>

#include "core/exceptions.h"
#include "core/system/read_only_file.h"
#include "core/system/sha256.h"
#include "tools/publish_upinfo/output_file.h"

namespace gs {
namespace {

// 1 MiB: a 2.5 MiB file is read and digested in pieces of 1, 1 and 0.5 MiB.
constexpr size_t kCopyPieceSize = 1 << 20;

// The generic form prints "/" as the separator on every system, so messages read alike everywhere.
std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

// The file's SHA-256, read in pieces; every piece also goes to copy when one
// is given. nullopt when its size differs from size, without reading it.
std::optional<TSha256Digest> Sha256OfFile(const std::filesystem::path& path, uint64_t size, std::ofstream* copy) {
  TReadOnlyFile file(path, TOthersMay::OnlyRead);
  // Sizes are compared before anything is read, so a file of another size costs no reading.
  if (file.Size() != size) return std::nullopt;
  TSha256 sha256;
  std::vector<char> piece(kCopyPieceSize);
  for (uint64_t left = size; left > 0;) {
    const size_t count = left < piece.size() ? static_cast<size_t>(left) : piece.size();
    file.Read(piece.data(), count);
    sha256.Update(piece.data(), count);
    // A failed write gives nullopt, and Copy then reports it as a write error because the stream's
    // state is checked before the digests are compared.
    if (copy && !copy->write(piece.data(), static_cast<std::streamsize>(count))) return std::nullopt;
    left -= count;
  }
  file.Close();
  return sha256.Finish();
}

// A file in place already, with the published content.
bool HoldsContent(const std::filesystem::path& path, const TFileDigests& digests) {
  std::error_code error;
  // A missing path or a folder gives false without throwing, because the error_code overload is
  // used.
  if (!std::filesystem::is_regular_file(path, error)) return false;
  try {
    // A nullopt from a size mismatch never equals a digest, so such a file is replaced.
    return Sha256OfFile(path, digests.size, nullptr) == digests.sha256;
  } catch (const Exception&) {
    return false;  // unreadable: replaced like a file of other content
  }
}

// Removes the copy written aside unless it was renamed into place.
class TPartialCopy {
 public:
  explicit TPartialCopy(std::filesystem::path path) : path_(std::move(path)) {}
  // This runs on every throw out of Copy, so an unfinished or mismatched copy never stays beside
  // the target.
  ~TPartialCopy() {
    std::error_code ignored;
    if (!placed_) std::filesystem::remove(path_, ignored);
  }
  TPartialCopy(const TPartialCopy&) = delete;
  TPartialCopy& operator=(const TPartialCopy&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  void Placed() { placed_ = true; }

 private:
  std::filesystem::path path_;
  bool placed_ = false;
};

void Copy(const TUploadFile& upload, const std::filesystem::path& target) {
  // No game file's name holds a "%", so this name is never another file's.
  std::filesystem::path aside_path = target;
  aside_path += ".%partial";
  TPartialCopy aside(aside_path);
  std::optional<TSha256Digest> copied;
  {
    // errno is cleared before each step so that SystemReasonOf reports that step's own failure.
    errno = 0;
    std::ofstream out(aside.Path(), std::ios::binary | std::ios::trunc);
    if (!out) throw EPublication("cannot create " + Utf8(aside.Path()) + ": " + SystemReasonOf(errno));
    try {
      errno = 0;
      copied = Sha256OfFile(upload.source, upload.digests.size, &out);
      // Closing flushes the buffered bytes, so the renamed file holds all of them and a late write
      // error is still caught below.
      out.close();
    } catch (const Exception& error) {
      throw EPublication("cannot read " + Utf8(upload.source) + ": " + error.what());
    }
    if (!out) throw EPublication("cannot write " + Utf8(aside.Path()) + ": " + SystemReasonOf(errno));
  }
  // A size mismatch also ends up here as nullopt: the source changed after its digests were taken.
  if (copied != upload.digests.sha256) {
    throw EPublication("file changed while it was being published (publish again): " + Utf8(upload.source));
  }
  std::error_code error;
  // The rename replaces any other file at the target in a single step.
  std::filesystem::rename(aside.Path(), target, error);
  if (error) throw EPublication("cannot rename " + Utf8(aside.Path()) + " to " + Utf8(target) + ": " + error.message());
  // This is set only after a successful rename, so the destructor leaves the placed file alone.
  aside.Placed();
}

bool HoldsBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable target counts as different, so it is written.
  if (!in) return false;
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return held == bytes;
}

}  // namespace

void PlaceChunkIndexes(const std::filesystem::path& folder, const std::vector<TChunkIndexFile>& indexes) {
  for (const TChunkIndexFile& index : indexes) {
    const std::filesystem::path target = folder / index.target;
    // Equal bytes are left alone, so the file's modification time stays unchanged.
    if (HoldsBytes(target, index.bytes)) continue;
    TPendingFile(target, index.bytes).Place();
  }
}

TPlacement PlaceUploadFiles(const std::filesystem::path& tree, const std::vector<TUploadFile>& uploads) {
  TPlacement placement;
  for (const TUploadFile& upload : uploads) {
    const std::filesystem::path target = tree / upload.target;
    if (HoldsContent(target, upload.digests)) {
      ++placement.kept;
      continue;
    }
    std::error_code error;
    // A target in a content folder that is not there yet needs its folders created first.
    std::filesystem::create_directories(target.parent_path(), error);
    if (error) throw EPublication("cannot create the folder " + Utf8(target.parent_path()) + ": " + error.message());
    Copy(upload, target);
    ++placement.copied;
  }
  return placement;
}

}  // namespace gs
