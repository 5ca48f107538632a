// A file cut into chunks in the read that checks it: the digest workers'
// read of a run's file also feeds a chunking input, on a thread beside the
// digest, and its chunks are those of the whole content at once.
#include "delta/chunking_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "digest/file_checks.h"
#include "tests/delta/random_bytes.h"
#include "tests/support/temp_folder.h"

namespace gs {
namespace {

using namespace std::chrono_literals;

class TPollingWait : public TWorkWait {
 public:
  bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd) override {
    while (!done()) std::this_thread::sleep_for(1ms);
    return true;
  }
  bool ToldToEnd() const override { return false; }
};

TFileDigests Sha1DigestsOf(const std::string& bytes) {
  TSecHash sha1;
  sha1.InitContext();
  sha1.Update(bytes.data(), bytes.size());
  return {bytes.size(), sha1.Final(), std::nullopt};
}

// A record of every file checked, old enough to hold.
TFileChecks Checks() {
  return TFileChecks({.sha1 = true}, [] {}, 2, [] { return FileTimeNow() + 3600 * kFileTimeSecond; });
}

TEST(ChunkingInput, TheReadThatChecksAFileCutsItAsTheWholeContentIsCut) {
  test::TempFolder folder;
  // Pieces of the read end inside chunks, and the last piece is short.
  const std::string big = RandomBytes((3 << 20) + 12'345, 7);
  const std::wstring cut = folder.WriteFile("cut.pak", big).wstring();
  const std::wstring empty = folder.WriteFile("empty.pak", "").wstring();
  const std::wstring other = folder.WriteFile("other.pak", big).wstring();
  const std::wstring dir = (folder.Path() / "").wstring();
  TPollingWait wait;
  TFileChecks checks = Checks();
  checks.Begin(dir, std::nullopt, {cut, empty, other}, ChunkingInputsFor({cut, empty}));

  EXPECT_EQ(checks.DigestsOf(cut, wait), Sha1DigestsOf(big));
  const std::optional<TFileChunks> chunks = ChunksFedTo(checks.TakeAlsoFed(cut));
  ASSERT_TRUE(chunks);
  EXPECT_EQ(chunks->parameters, kDefaultChunkParameters);
  EXPECT_EQ(chunks->chunks, ChunksOf(big));
  EXPECT_TRUE(chunks->Cover(big.size()));
  EXPECT_FALSE(chunks->Cover(big.size() + 1));
  EXPECT_FALSE(checks.TakeAlsoFed(cut)) << "given once";

  EXPECT_EQ(checks.DigestsOf(empty, wait), Sha1DigestsOf(""));
  const std::optional<TFileChunks> no_chunks = ChunksFedTo(checks.TakeAlsoFed(empty));
  ASSERT_TRUE(no_chunks) << "an empty file is cut too, into nothing";
  EXPECT_TRUE(no_chunks->chunks.empty());
  EXPECT_TRUE(no_chunks->Cover(0));

  EXPECT_EQ(checks.DigestsOf(other, wait), Sha1DigestsOf(big));
  EXPECT_FALSE(ChunksFedTo(checks.TakeAlsoFed(other))) << "a file not to cut is only digested";
  const std::optional<std::string> records = checks.End(wait);
  ASSERT_TRUE(records);

  // The next run takes the digests from the records, unread: nothing cut.
  checks.Begin(dir, records, {cut}, ChunkingInputsFor({cut}));
  EXPECT_EQ(checks.DigestsOf(cut, wait), Sha1DigestsOf(big));
  EXPECT_FALSE(checks.TakeAlsoFed(cut));
  checks.End(wait);
}

}  // namespace
}  // namespace gs
