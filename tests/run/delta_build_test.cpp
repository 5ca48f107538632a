// Files built from their old version's chunks by the fetcher, over a
// scripted server of byte ranges and files in memory: the ranges asked for,
// the file built byte for byte, each way a build falls back to the whole
// file, a build that broke off continued from its partial file, the abort.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include "core/system/sha256.h"
#include "core/text.h"
#include "delta/chunk_index.h"
#include "delta/chunk_rule.h"
#include "delta/chunking_input.h"
#include "run/delta_build.h"
#include "run/download_fetcher.h"
#include "run/partial_files.h"
#include "tests/run/memory_download_files.h"
#include "tests/run/scripted_clock.h"
#include "tests/run/stepped_wait.h"

namespace gs {
namespace {

using namespace test;
using namespace std::chrono_literals;

// kLocal is the key of the old file in the memory files. The two URLs are keys in the server's
// file map.
const std::wstring kLocal = L"C:\\game\\stage.pak";
constexpr char kUrl[] = "http://update.test/files/stage.pak";
constexpr char kIndexUrl[] = "http://update.test/files/stage.pak.gschunks";

// A fixed seed gives the same bytes on every run, so kOld and kNew are the same in each test. Each
// byte is the low 8 bits of one mt19937 output.
std::string RandomBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The old version and a new one: bytes overwritten, inserted and deleted at
// a few places.
const std::string kOld = RandomBytes(3 << 20, 1);
// Traced on kOld of 3 << 20 = 3,145,728 bytes. The replace keeps the size. The insert adds 30,000
// bytes. The erase, at a position counted after the insert, takes 10,000 away. So kNew is
// 3,165,728 bytes, and 60,000 bytes changed in three places.
const std::string kNew = [] {
  std::string bytes = kOld;
  bytes.replace(100'000, 20'000, RandomBytes(20'000, 2));
  bytes.insert(1'500'000, RandomBytes(30'000, 3));
  bytes.erase(2'500'000, 10'000);
  return bytes;
}();

// Gives the serialized index the fetcher downloads: chunks cut from bytes by the given rule, with
// the size and SHA-256 of the bytes. Passing another rule gives an index whose rule differs from
// that of chunks cut by the default.
std::string IndexOf(const std::string& bytes, const TChunkParameters& parameters = kDefaultChunkParameters) {
  return WriteChunkIndex(ChunkIndexOf(ChunksOf(bytes, parameters), parameters, bytes.size(), Sha256Of(bytes)));
}

// One scripted reply. The header is parsed up to its end, the body is written in pieces, and
// outcome is what Finish reports when the body is not cut.
struct TAnswer {
  std::string header;
  std::string body;
  TTransferOutcome outcome;
  // The body breaks off after this many bytes.
  std::optional<size_t> cut_after;
};

// A 200 with Content-Length and an ETag that ends kWholeBody. Another etag, such as "v2", stands
// for a file that changed on the server.
TAnswer WholeAnswer(const std::string& body, const std::string& etag = "\"v1\"") {
  return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nETag: " + etag + "\r\n\r\n", body,
          {TTransferEnd::kWholeBody, 200, "OK", {}}, std::nullopt};
}

// A 206 for bytes first..last, both inclusive. Content-Length is last - first + 1, and the body is
// that slice of file. For example, first 100 and last 199 of a 1,000-byte file give "bytes
// 100-199/1000" and 100 body bytes.
TAnswer RangeAnswer(const std::string& file, int64_t first, int64_t last, const std::string& etag = "\"v1\"") {
  return {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) +
              "/" + std::to_string(file.size()) + "\r\nContent-Length: " + std::to_string(last - first + 1) +
              "\r\nETag: " + etag + "\r\n\r\n",
          file.substr(static_cast<size_t>(first), static_cast<size_t>(last - first + 1)),
          {TTransferEnd::kWholeBody, 206, "Partial Content", {}}, std::nullopt};
}

// A server of the new file and its index, as nginx answers them, unless a
// test answers a request otherwise.
class TRangeServer : public TTransfer {
 public:
  // Keyed by URL. Tests erase or replace entries to change what Usual serves.
  std::map<std::string, std::string> files{{kUrl, kNew}, {kIndexUrl, IndexOf(kNew)}};
  // Given the number of the request and the start, an answer in place of the usual one.
  std::function<std::optional<TAnswer>(size_t, const TTransferStart&)> instead;
  // Every Start is kept in order, so the zero-based request number is the index into this vector.
  // Request 0 is the index, and request 1 is the first range.
  std::vector<TTransferStart> starts;
  // Runs after each piece is written and counted, so a test can abort in the middle of a body.
  std::function<void()> after_piece;

  void Prepare(const std::string&) override {}
  // Start only chooses the answer. No bytes flow until the rig's wait calls Step. instead gets the
  // zero-based request number, so it sees 2 for the third request.
  void Start(const TTransferStart& start) override {
    starts.push_back(start);
    ended_ = false;
    std::optional<TAnswer> chosen = instead ? instead(starts.size() - 1, start) : std::nullopt;
    answer_ = chosen ? *chosen : Usual(start);
    stepped_ = false;
  }
  // Delivers the whole chosen answer in one pass. It parses the header to its end and hands the
  // parser to at_header_end. It then writes the body in 4,096-byte pieces and reports the running
  // count after each. stepped_ keeps later passes from repeating the body before the next Start.
  void Step() {
    if (ended_ || stepped_ || starts.empty()) return;
    stepped_ = true;
    const TTransferStart& start = starts.back();
    TResponseParser parser;
    std::string_view input = answer_.header;
    // Every scripted header ends with a blank line, so this loop reaches kHeaderEnd and consumes
    // no body bytes.
    while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
    }
    if (start.at_header_end) start.at_header_end(parser);
    // cut_after bounds the bytes written. For example, a body cut after 5,000 bytes is written as
    // pieces of 4,096 and 904.
    const size_t length = std::min(answer_.body.size(), answer_.cut_after.value_or(answer_.body.size()));
    // ended_ is checked before each piece because an abort from on_body_data or after_piece ends
    // the transfer partway through.
    for (size_t at = 0; at < length && !ended_; at += 4096) {
      const size_t piece = std::min<size_t>(4096, length - at);
      try {
        start.stream->Write(answer_.body.data() + at, piece);
      } catch (const Exception& error) {
        End({TTransferEnd::kCutShort, answer_.outcome.status_code, "", error.Message()});
        return;
      }
      if (start.on_body_data) start.on_body_data(static_cast<int64_t>(at + piece));
      if (after_piece) after_piece();
    }
    if (ended_) return;
    // A cut answer ends kCutShort instead of its scripted outcome, as a closed connection would.
    if (answer_.cut_after) {
      End({TTransferEnd::kCutShort, answer_.outcome.status_code, "", L"connection closed"});
    } else {
      End(answer_.outcome);
    }
  }
  bool Ended() const override { return ended_; }
  // An abort after the end leaves the outcome as it was. Otherwise it ends with code 404 and the
  // client's abort text, which the fetcher's failure labels show.
  void Abort() override {
    if (!ended_) End({TTransferEnd::kAborted, 404, "Connection aborted on request", {}});
  }
  TTransferOutcome Finish() override { return outcome_; }

  // The ranges asked of the file, as "first-last".
  std::vector<std::string> Ranges() const {
    // Only requests for kUrl count. A range without a last byte shows as "from-", and a request
    // without a range shows as "whole".
    std::vector<std::string> ranges;
    for (const TTransferStart& start : starts) {
      if (start.url != kUrl) continue;
      ranges.push_back(start.range ? std::to_string(start.range->from) + "-" +
                                         (start.range->last ? std::to_string(*start.range->last) : "")
                                   : "whole");
    }
    return ranges;
  }

 private:
  // An unknown URL gets a 404 with an empty body. A request without a range gets the whole file. A
  // range without a last byte runs to the file's end; for example, from 1000 in kNew gives
  // 1000-3165727.
  TAnswer Usual(const TTransferStart& start) {
    const auto file = files.find(start.url);
    if (file == files.end()) {
      return {"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n", "", {TTransferEnd::kHttpStatus, 404, "Not Found", {}},
              std::nullopt};
    }
    if (!start.range) return WholeAnswer(file->second);
    const int64_t last = start.range->last.value_or(static_cast<int64_t>(file->second.size()) - 1);
    return RangeAnswer(file->second, start.range->from, last);
  }
  void End(const TTransferOutcome& outcome) {
    outcome_ = outcome;
    ended_ = true;
  }
  TAnswer answer_;
  TTransferOutcome outcome_;
  // True before any Start, so Step and Abort do nothing on a server that has no transfer.
  bool ended_ = true;
  bool stepped_ = false;
};

// Records each label shown. The label beginning with 差分受信中 comes again and again as its count
// grows, and only its latest value is kept, so a test can compare the whole list.
class TLabels : public TTransferView {
 public:
  std::vector<std::string> labels;
  void TransferBegins(const std::wstring& text) override { labels.push_back(WideToUtf8(text)); }
  void TransferEnds() override {}
  void PauseBegins() override {}
  void PauseEnds() override {}
  void ShowLabel(const std::wstring& text) override {
    if (!labels.empty() && labels.back().starts_with("差分受信中") && WideToUtf8(text).starts_with("差分受信中")) {
      labels.back() = WideToUtf8(text);  // the count as it grows: its last value
    } else {
      labels.push_back(WideToUtf8(text));
    }
  }
};

// Wires the fetcher to the range server, memory files, scripted clock, label view and stepped
// wait. The request asks for kUrl with its index at kIndexUrl, named by the SHA-256 of kNew's
// index, and the local file starts as kOld.
struct TDeltaRig {
  TRangeServer server;
  TMemoryDownloadFiles files;
  TNoLeftovers leftovers;
  TScriptedClock clock;
  TLabels view;
  // Each pass of the wait steps the server. Past 100 passes it sleeps 1 ms, so the cutting thread
  // can run while the fetcher waits on it.
  TSteppedWait wait{nullptr, [this](int pass) {
                       server.Step();
                       if (pass > 100) std::this_thread::sleep_for(1ms);  // the cutting thread's turn
                     }};
  TDownloadFetcher fetcher{{server, files, leftovers, view, clock, wait}};
  // A test that serves another index must also set sha256 to that index's hash, or the fetch falls
  // back on the CHK-line mismatch.
  TChunkIndexSource source{kIndexUrl, Sha256Of(IndexOf(kNew))};
  TFetchRequest request{kUrl, kLocal};
  std::optional<TBodyCheck> check;

  TDeltaRig() {
    files.files[kLocal] = kOld;
    // Lets a build that broke off leave its partial file and info for a later fetch.
    request.keeps_parts = true;
    request.delta = &source;
    // The built file's check compares only its size with kNew's. A case makes the check fail by
    // returning false.
    request.continued_file_fits = [](const TFileDigests& digests) { return digests.size == kNew.size(); };
  }
  TFetchResult Fetch() {
    // The pointer is taken at each Fetch, after a test has set check, so it points into this rig's
    // own optional.
    request.check = check ? &*check : nullptr;
    return fetcher.Fetch(request);
  }
  std::wstring Partial() const { return L"C:\\game\\" + PartialFileName(kUrl); }
  // Joins the end with its failure text, so a test compares one string.
  std::string End(const TFetchResult& result) const {
    switch (result.end) {
      case TFetchEnd::kWritten: return "written";
      case TFetchEnd::kFailed: return "failed: " + WideToUtf8(result.failure_text);
      case TFetchEnd::kPartKept: return "part kept: " + WideToUtf8(result.failure_text);
      case TFetchEnd::kStartOver: return "start over";
      case TFetchEnd::kWholeInstead: return "whole instead: " + WideToUtf8(result.failure_text);
    }
    return "?";
  }
};

// Sums ranges of the form "first-last", both ends inclusive, so "100-199" adds 100. Every range
// must carry its last byte: stoll throws on the empty text after the dash of an open "from-".
int64_t RangeBytes(const std::vector<std::string>& ranges) {
  int64_t bytes = 0;
  for (const std::string& range : ranges) {
    const size_t dash = range.find('-');
    bytes += std::stoll(range.substr(dash + 1)) - std::stoll(range.substr(0, dash)) + 1;
  }
  return bytes;
}

TEST(DeltaBuild, BuildsTheNewFileFromTheOldOnesChunksAndTheRangesItLacks) {
  TDeltaRig rig;
  const TFetchResult result = rig.Fetch();
  ASSERT_EQ(rig.End(result), "written");
  EXPECT_EQ(rig.files.files[kLocal], kNew);
  EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
  EXPECT_FALSE(rig.files.files.contains(PartialInfoName(rig.Partial())));
  ASSERT_TRUE(result.written);
  EXPECT_EQ(result.written->size, kNew.size());
  // The index is fetched before any range of the file.
  ASSERT_EQ(rig.server.starts.front().url, kIndexUrl);
  // One range for each changed place, each with its last byte, asked with
  // the validator once the first answer gave it.
  const std::vector<std::string> ranges = rig.server.Ranges();
  // One range for each of the three changed places. It covers the changed bytes and the chunks
  // around them.
  EXPECT_EQ(ranges.size(), 3u);
  const int64_t fetched = RangeBytes(ranges);
  EXPECT_LT(fetched, 400'000) << "about the 60,000 bytes changed and the chunks around them";
  // Request 1, the first range, carries no If-Range because no validator is known yet. Request 2
  // carries the ETag the first 206 gave.
  EXPECT_FALSE(rig.server.starts[1].range->if_range);
  EXPECT_EQ(rig.server.starts[2].range->if_range, "\"v1\"");
  // In order: the label of the check, the last value of the growing count out of kNew's size, and
  // the closing label with the fetched and total bytes.
  EXPECT_EQ(rig.view.labels, (std::vector<std::string>{
                                 "差分を確認中",
                                 "差分受信中: " + std::to_string(fetched) + " / " + std::to_string(kNew.size()) + " バイト",
                                 "差分受信 " + std::to_string(fetched) + " バイト (全体 " + std::to_string(kNew.size()) +
                                     " バイト)"}));
}

TEST(DeltaBuild, ReplacesTheOldFileOnceTheNewOneIsOnTheDiskTheWaitGoingOnMeanwhile) {
  TDeltaRig rig;
  // Slow flushes keep running until FinishAll, so the wait goes on passing while the new file is
  // flushed.
  rig.files.flushes.slow = true;
  int passes_while_flushing = 0;
  // The third pass during the flush finishes it. The count then shows the fetcher kept waiting,
  // and each pass checks the old file was still in place.
  rig.wait.each_step = [&] {
    if (rig.files.flushes.running.empty()) return;
    EXPECT_EQ(rig.files.files[kLocal], kOld) << "the old file stays until the new one is on the disk";
    if (++passes_while_flushing == 3) rig.files.flushes.FinishAll();
  };
  ASSERT_EQ(rig.End(rig.Fetch()), "written");
  EXPECT_EQ(passes_while_flushing, 3);
  EXPECT_EQ(rig.files.files[kLocal], kNew);
  // Only the partial file is flushed, once, before it replaces the local file.
  EXPECT_EQ(rig.files.flushes.begun, std::vector<std::wstring>{rig.Partial()});
}

TEST(DeltaBuild, FallsBackToTheWholeFileWhenItCannotHelpOrGoesWrong) {
  const std::string index = IndexOf(kNew);
  std::string damaged = index;
  // Flipping one bit changes the index's hash, so the source's CHK hash no longer matches unless a
  // case hashes the damaged bytes.
  damaged[100] ^= 1;
  struct Case {
    const char* what;
    std::function<void(TDeltaRig&)> arrange;
    std::string end;
  } cases[] = {
      {"ranges answered with the whole file",
       [](TDeltaRig& rig) {
         // Each ranged request gets a 200 with the whole file.
         rig.server.instead = [](size_t, const TTransferStart& start) -> std::optional<TAnswer> {
           if (start.range) return WholeAnswer(kNew);
           return std::nullopt;
         };
       },
       "whole instead: サーバが範囲指定に応じません (200 OK)"},
      {"the file changed on the server between two ranges",
       [](TDeltaRig& rig) {
         rig.server.instead = [](size_t at, const TTransferStart& start) -> std::optional<TAnswer> {
           // Request 2 is the second range. A whole body with a new ETag is what a failed If-Range
           // gives.
           if (at == 2) return WholeAnswer(kNew, "\"v2\"");  // the If-Range failed
           (void)start;
           return std::nullopt;
         };
       },
       "whole instead: サーバのファイルが変わりました"},
      {"a range other than the one asked",
       [](TDeltaRig& rig) {
         rig.server.instead = [](size_t, const TTransferStart& start) -> std::optional<TAnswer> {
           // Each range answer ends one byte past the last byte asked for.
           if (start.range) return RangeAnswer(kNew, start.range->from, *start.range->last + 1);
           return std::nullopt;
         };
       },
       "whole instead: 範囲の応答が要求と一致しません (206 Partial Content)"},
      {"no index on the server", [](TDeltaRig& rig) { rig.server.files.erase(kIndexUrl); },
       "whole instead: チャンク索引を取得できません (通信失敗 : 404 Not Found)"},
      {"an index that is not its CHK line's", [&](TDeltaRig& rig) { rig.server.files[kIndexUrl] = damaged; },
       "whole instead: チャンク索引が CHK 行と一致しません"},
      {"a damaged index named by its CHK line",
       [&](TDeltaRig& rig) {
         // With the source naming the damaged bytes, the hash check passes and the parse of the
         // index fails instead.
         rig.server.files[kIndexUrl] = damaged;
         rig.source.sha256 = Sha256Of(damaged);
       },
       "whole instead: チャンク索引が壊れています"},
      {"an index over its cap",
       [&](TDeltaRig& rig) {
         const std::string large = RandomBytes(70'000, 4);
         rig.server.files[kIndexUrl] = large;
         rig.source.sha256 = Sha256Of(large);
         // The check sets the expected size to 1,000 bytes, and the 70,000-byte index is over the
         // cap for that size.
         rig.check = TBodyCheck::Exactly({1000, Sha256Of(kNew)});  // the cap of a file of 1,000 bytes
       },
       "whole instead: チャンク索引が上限 " + std::to_string(ChunkIndexCap(1000)) + " バイトを超えています"},
      {"an index of another file than its SUM line's",
       [&](TDeltaRig& rig) { rig.check = TBodyCheck::Exactly({kNew.size(), Sha256Of(kOld)}); },
       "whole instead: チャンク索引が SUM 行と一致しません"},
      {"no old file to read", [](TDeltaRig& rig) { rig.files.files.erase(kLocal); },
       "whole instead: 手元のファイルを読めません"},
      {"an old file that cannot be read",
       [](TDeltaRig& rig) { rig.files.source_fails_at = 1 << 20; },
       "whole instead: 手元のファイルを読めません (data error)"},
      {"more than half of the file missing",
       [](TDeltaRig& rig) { rig.files.files[kLocal] = RandomBytes(kOld.size(), 9); },
       "whole instead: 変更がファイルの半分を超えています"},
      {"a result that fails its check",
       [](TDeltaRig& rig) { rig.request.continued_file_fits = [](const TFileDigests&) { return false; }; },
       "whole instead: 組み立てたファイルが一致しません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeltaRig rig;
    c.arrange(rig);
    // Each fallback must leave the local file as it was, or absent if it was absent, and must
    // leave no partial info behind.
    const bool had_old = rig.files.files.contains(kLocal);
    const std::string old = had_old ? rig.files.files[kLocal] : "";
    const TFetchResult result = rig.Fetch();
    EXPECT_EQ(rig.End(result), c.end);
    EXPECT_EQ(rig.files.files.contains(kLocal), had_old);
    if (had_old) {
      EXPECT_EQ(rig.files.files[kLocal], old) << "the old file untouched";
    }
    EXPECT_FALSE(rig.files.files.contains(PartialInfoName(rig.Partial())));
  }
}

// The chunks that the check of the local file cut serve the build, which
// then reads the old file only for the chunks it copies; chunks of another
// rule than the index's, or of another content, are cut again in a read of
// its own.
TEST(DeltaBuild, TakesTheChunksTheCheckCutAndCutsAgainOnlyWhenTheyDoNotFit) {
  // Chunk sizes other than the default, so chunks cut by the default rule cannot serve an index of
  // this rule.
  const TChunkParameters other_rule{2 * 1024, 8 * 1024, 32 * 1024};
  struct Case {
    const char* what;
    std::optional<TFileChunks> handed;
    TChunkParameters index_rule;
    bool cut_again;
  } cases[] = {
      {"chunks of the index's rule", TFileChunks{kDefaultChunkParameters, ChunksOf(kOld)}, kDefaultChunkParameters,
       false},
      {"an index of another rule", TFileChunks{kDefaultChunkParameters, ChunksOf(kOld)}, other_rule, true},
      {"chunks of a shorter content",
       TFileChunks{kDefaultChunkParameters, ChunksOf(std::string_view(kOld).substr(0, kOld.size() - 1))},
       kDefaultChunkParameters, true},
      {"no chunks handed", std::nullopt, kDefaultChunkParameters, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TDeltaRig rig;
    // The chunks are handed in as if the check of the local file had cut them.
    if (c.handed) rig.request.local_chunks = std::make_shared<const TFileChunks>(*c.handed);
    const std::string index = IndexOf(kNew, c.index_rule);
    rig.server.files[kIndexUrl] = index;
    rig.source.sha256 = Sha256Of(index);
    ASSERT_EQ(rig.End(rig.Fetch()), "written");
    EXPECT_EQ(rig.files.files[kLocal], kNew);
    // Bytes not fetched as ranges were copied from the old file. With handed chunks that fit, only
    // those bytes are read. Chunks that must be cut again add one full read of kOld.
    const uint64_t copied = kNew.size() - static_cast<uint64_t>(RangeBytes(rig.server.Ranges()));
    EXPECT_EQ(rig.files.source_bytes_read, copied + (c.cut_again ? kOld.size() : 0));
  }
}

TEST(DeltaBuild, ABuildThatBrokeOffIsContinuedFromWhatWasBuilt) {
  TDeltaRig rig;
  // The second range breaks off after 5,000 of its bytes.
  rig.server.instead = [&](size_t at, const TTransferStart& start) -> std::optional<TAnswer> {
    // Only request 2, the second range, is cut.
    if (at != 2) return std::nullopt;
    TAnswer cut = RangeAnswer(kNew, start.range->from, *start.range->last);
    cut.cut_after = 5000;
    return cut;
  };
  const TFetchResult broken = rig.Fetch();
  // The break keeps the part, and the local file stays kOld until a build ends.
  EXPECT_EQ(rig.End(broken), "part kept: 通信失敗 : 206 connection closed");
  EXPECT_EQ(rig.files.files[kLocal], kOld);
  const std::string part = rig.files.files[rig.Partial()];
  const int64_t second_from = rig.server.starts[2].range->from;
  // The partial file holds kNew up to where the cut range broke off: that range's start plus the
  // 5,000 bytes written.
  EXPECT_EQ(static_cast<int64_t>(part.size()), second_from + 5000);
  EXPECT_EQ(part, kNew.substr(0, part.size()));
  const std::optional<TPartialInfo> info = ParsePartialInfo(rig.files.files[PartialInfoName(rig.Partial())]);
  ASSERT_TRUE(info);
  // The info keeps kNew's size and ETag for the resume, and the index's hash in hex, which marks
  // the part as one built from a delta.
  EXPECT_EQ(info->facts, (TResumeFacts{static_cast<int64_t>(kNew.size()), "\"v1\""}));
  EXPECT_EQ(info->delta_index, HexText(rig.source.sha256.data(), rig.source.sha256.size()));

  // Clearing instead lets the next fetch get the usual answers.
  rig.server.instead = nullptr;
  const size_t before = rig.server.starts.size();
  ASSERT_EQ(rig.End(rig.Fetch()), "written");
  EXPECT_EQ(rig.files.files[kLocal], kNew);
  // The index again, then the rest of the broken range, with the validator.
  ASSERT_GT(rig.server.starts.size(), before + 1);
  EXPECT_EQ(rig.server.starts[before].url, kIndexUrl);
  // The continued request starts where the partial file ends, with the ETag kept in the info.
  EXPECT_EQ(rig.server.starts[before + 1].range->from, second_from + 5000);
  EXPECT_EQ(rig.server.starts[before + 1].range->if_range, "\"v1\"");
  EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
}

TEST(DeltaBuild, TheAbortButtonKeepsWhatWasBuiltForTheNextRun) {
  TDeltaRig rig;
  rig.server.after_piece = [&] {
    // Aborts once the third request has started, so after_piece aborts in the middle of the second
    // range's body.
    if (rig.server.starts.size() == 3) rig.fetcher.Abort();
  };
  // An abort is a failure, not a part kept for a retry. Still, the partial file and its info, with
  // the index hash, stay for the next run.
  EXPECT_EQ(rig.End(rig.Fetch()), "failed: 通信失敗 : 404 Connection aborted on request");
  EXPECT_EQ(rig.files.files[kLocal], kOld);
  EXPECT_TRUE(rig.files.files.contains(rig.Partial()));
  const std::optional<TPartialInfo> info = ParsePartialInfo(rig.files.files[PartialInfoName(rig.Partial())]);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->delta_index);
}

TEST(DeltaBuild, APartOfTheWholeBodyIsContinuedAsItWasBegun) {
  TDeltaRig rig;
  // A partial file whose info has no delta index, so it was begun as a whole body.
  rig.files.files[rig.Partial()] = kNew.substr(0, 1000);
  rig.files.files[PartialInfoName(rig.Partial())] =
      PartialInfoText({kUrl, {static_cast<int64_t>(kNew.size()), "\"v1\""}, std::nullopt});
  ASSERT_EQ(rig.End(rig.Fetch()), "written");
  EXPECT_EQ(rig.files.files[kLocal], kNew);
  // The file is then asked for once, from byte 1000 to its end, instead of being built from
  // chunks.
  EXPECT_EQ(rig.server.Ranges(), std::vector<std::string>{"1000-"});
}

}  // namespace
}  // namespace gs
