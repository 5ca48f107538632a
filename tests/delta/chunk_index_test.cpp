// The chunk index format: what the writer writes is read back the same, and
// every index that cannot be whole or used is refused with its reason.
#include "delta/chunk_index.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/delta/random_bytes.h"

namespace gs {
namespace {

// The reader's own ceiling as the cap, so in these tests only the format's checks can refuse an
// index.
constexpr uint64_t kNoCap = kMaxChunkIndexBytes;

// An index of the given bytes under the default rule, with their true length and SHA-256.
TChunkIndex IndexOf(const std::string& bytes) {
  return ChunkIndexOf(ChunksOf(bytes), kDefaultChunkParameters, bytes.size(), Sha256Of(bytes));
}

// Writes value little-endian into size bytes from at, low byte first: 0x0102 with size 2 becomes
// 02 01. It only overwrites, so the string must already reach at + size.
void PutNumber(std::string& bytes, size_t at, uint64_t value, unsigned size) {
  for (unsigned i = 0; i < size; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// The index with its check made again after a change, as a writer of other
// rules would have written it.
std::string Resealed(std::string bytes) {
  // The check covers every byte before the 8-byte trailer. Writing it again after an edit lets the
  // reader pass the check and refuse the edited field for its own reason.
  const size_t checked = bytes.size() - kChunkIndexTrailerBytes;
  PutNumber(bytes, checked, ChunkDigest(bytes.data(), checked), 8);
  return bytes;
}

// Gives the refusal's message, or "(taken)" when the reader accepts the bytes, so an index that
// should fail shows up as a plain mismatch.
std::wstring RefusalOf(const std::string& bytes, uint64_t cap = kNoCap) {
  try {
    ParseChunkIndex(bytes, cap);
  } catch (const EChunkIndex& error) {
    return error.Message();
  }
  return L"(taken)";
}

TEST(ChunkIndex, RoundTrip) {
  const std::string file = RandomBytes(3 << 20, 11);
  const TChunkIndex index = IndexOf(file);
  const std::string bytes = WriteChunkIndex(index);
  EXPECT_EQ(bytes.substr(0, 9), std::string("GSCHUNKS\x01", 9));
  EXPECT_EQ(bytes.size(), ChunkIndexBytes(index.chunks.size()));
  // A 66-byte header, 8 bytes per entry (a 2-byte length, then the digest), then the 8-byte check.
  EXPECT_EQ(bytes.size(), 66 + 8 * index.chunks.size() + 8);
  // A cap equal to the index's size is accepted; one byte less is refused at the end of Refusals.
  EXPECT_EQ(ParseChunkIndex(bytes, bytes.size()), index);
  EXPECT_EQ(index.chunks.front().digest, TruncatedChunkDigest(ChunksOf(file).front().digest, kChunkDigestBytes));
  // Half the cap of 0.1 %: the fixed part aside, 8 bytes per chunk of 16 KiB or more.
  EXPECT_LT(bytes.size(), file.size() / 2000 + 100);

  TChunkIndex empty = IndexOf("");
  EXPECT_EQ(ParseChunkIndex(WriteChunkIndex(empty), kNoCap), empty);
  // The last argument widens each entry's digest to all 8 bytes of the chunk digest.
  TChunkIndex wide = ChunkIndexOf(ChunksOf(file), kDefaultChunkParameters, file.size(), Sha256Of(file), 8);
  EXPECT_EQ(ParseChunkIndex(WriteChunkIndex(wide), kNoCap), wide);
}

TEST(ChunkIndex, Refusals) {
  // One MiB of fixed bytes. The file-size case names 1048576 as the chunks' sum, and with the
  // maximum lowered to 16385 the second chunk, of 19945 bytes, is the first one over it.
  const std::string good = WriteChunkIndex(IndexOf(RandomBytes(1 << 20, 12)));
  const size_t entries = kChunkIndexHeaderBytes;
  // A stored first length of 99 is reported as 100 bytes, so the field holds the length less one;
  // entries + 5 falls in the first entry's digest.
  const struct {
    const char* name;
    std::function<std::string(std::string)> change;
    const wchar_t* refusal;
  } cases[] = {
      {"empty", [](std::string) { return std::string(); }, L"チャンク索引が途中で切れています"},
      {"header alone", [](std::string b) { return b.substr(0, 70); }, L"チャンク索引が途中で切れています"},
      {"an entry short", [](std::string b) { return b.substr(0, b.size() - 8); }, L"チャンク索引が途中で切れています"},
      {"the check's last byte missing", [](std::string b) { return b.substr(0, b.size() - 1); },
       L"チャンク索引が途中で切れています"},
      {"not an index", [](std::string b) { return "<html>" + b.substr(6); }, L"チャンク索引ではありません"},
      {"a digest byte changed", [](std::string b) { b[entries + 5] ^= 1; return b; }, L"チャンク索引が壊れています"},
      {"the file's SHA-256 changed", [](std::string b) { b[40] ^= 1; return b; }, L"チャンク索引が壊れています"},
      {"the check changed", [](std::string b) { b.back() ^= 1; return b; }, L"チャンク索引が壊れています"},
      {"a byte more", [](std::string b) { return b + "x"; }, L"チャンク索引が壊れています"},
      {"a byte more, resealed", [](std::string b) { b.insert(b.size() - 8, "x"); return Resealed(b); },
       L"チャンク索引のチャンクの数が正しくありません"},
      {"version 2", [](std::string b) { b[8] = 2; return Resealed(b); }, L"チャンク索引の版が違います (2)"},
      {"digest width 3", [](std::string b) { b[9] = 3; return Resealed(b); }, L"チャンク索引の設定が正しくありません"},
      {"digest width 9", [](std::string b) { b[9] = 9; return Resealed(b); }, L"チャンク索引の設定が正しくありません"},
      {"minimum 0", [](std::string b) { PutNumber(b, 10, 0, 4); return Resealed(b); },
       L"チャンク索引の設定が正しくありません"},
      {"average no power of two", [](std::string b) { PutNumber(b, 14, 20000, 4); return Resealed(b); },
       L"チャンク索引の設定が正しくありません"},
      {"maximum of 1 MiB", [](std::string b) { PutNumber(b, 18, 1 << 20, 4); return Resealed(b); },
       L"チャンク索引の設定が正しくありません"},
      {"a chunk count more", [](std::string b) { PutNumber(b, 62, (b.size() - 74) / 8 + 1, 4); return Resealed(b); },
       L"チャンク索引のチャンクの数が正しくありません"},
      {"a file size more", [](std::string b) { PutNumber(b, 22, (1 << 20) + 1, 8); return Resealed(b); },
       L"チャンク索引の長さの合計がファイルの大きさと合いません (合計 1048576 バイト、ファイル 1048577 バイト)"},
      {"a first chunk shorter than the minimum", [](std::string b) { PutNumber(b, entries, 99, 2); return Resealed(b); },
       L"チャンク索引のチャンクの長さが正しくありません (1 番目、100 バイト)"},
      {"a maximum below a chunk's length", [](std::string b) { PutNumber(b, 18, 16385, 4); return Resealed(b); },
       L"チャンク索引のチャンクの長さが正しくありません (2 番目、19945 バイト)"},
  };
  // Each change gets its own copy of good, so no case sees another's edit.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RefusalOf(c.change(good)), c.refusal);
  }
  EXPECT_EQ(RefusalOf(good, good.size() - 1),
            L"チャンク索引が大きすぎます (" + std::to_wstring(good.size()) + L" バイト、上限 " +
                std::to_wstring(good.size() - 1) + L" バイト)");
}

// The cap is a thousandth of the file's size plus 64 KiB, up to kMaxChunkIndexBytes: 2 GiB gives
// 2147483 + 65536 = 2213019 bytes.
TEST(ChunkIndex, CapOfTheProgram) {
  EXPECT_EQ(ChunkIndexCap(0), 64u * 1024);
  EXPECT_EQ(ChunkIndexCap(uint64_t{2} << 30), (uint64_t{2} << 30) / 1000 + 64 * 1024);
  EXPECT_EQ(ChunkIndexCap(uint64_t{1} << 40), kMaxChunkIndexBytes);
  // The index of a file of 16 GiB stays under it while its chunks are 8 KiB
  // on average, half the rule's average.
  EXPECT_LT(ChunkIndexBytes((uint64_t{16} << 30) / 8192), ChunkIndexCap(uint64_t{16} << 30));
}

TEST(ChunkIndex, WriterRefusesWhatTheReaderWould) {
  TChunkIndex index = IndexOf(RandomBytes(100000, 13));
  // A file size one over the lengths' sum, then a digest width of 2: the writer throws for each
  // rather than write an index the reader would refuse.
  index.file_size += 1;
  EXPECT_THROW(WriteChunkIndex(index), EInvalidOperation);
  index.file_size -= 1;
  index.digest_bytes = 2;
  EXPECT_THROW(WriteChunkIndex(index), EInvalidOperation);
}

}  // namespace
}  // namespace gs
