// The fetcher over a scripted transfer, files in memory, a scripted clock
// and a wait that lets the scripted time pass: what each end of a transfer
// means for the file and the label, partial files kept and continued, the
// pause before a retry, room on the disk.
#include "run/download_fetcher.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <set>

#include "core/exceptions.h"
#include "core/system/sha256.h"
#include "core/text.h"
#include "digest/fingerprint.h"
#include "digest/sec_hash.h"
#include "run/fingerprint_trust.h"
#include "run/partial_files.h"
#include "run/update_run.h"
#include "tests/run/memory_download_files.h"
#include "tests/run/scripted_clock.h"
#include "tests/run/stepped_wait.h"

namespace gs {
namespace {

using namespace std::chrono_literals;
using namespace test;

const std::wstring kLocal = L"C:\\game\\stage.dat";
constexpr char kUrl[] = "http://update.test/files/stage.dat";

// Plays queued answers, one per Start, in queue order. Step delivers a whole answer in 100-byte
// pieces. Prepare calls are recorded, and aborts that come when no transfer is running are
// counted.
class TScriptedTransfer : public TTransfer {
 public:
  std::deque<TScriptedAnswer> answers;
  std::vector<TTransferStart> starts;
  std::vector<std::string> prepared;
  // Called after each piece of body written, with the bytes so far.
  std::function<void(int64_t)> after_piece;
  // Counts Abort calls made before Start or after the transfer ended, which change nothing.
  int aborts_outside = 0;

  void Prepare(const std::string& url) override { prepared.push_back(url); }
  // A Start with nothing queued fails the test and plays a client failure, so the fetch still
  // ends.
  void Start(const TTransferStart& start) override {
    starts.push_back(start);
    running_ = true;
    ended_ = false;
    if (answers.empty()) {
      ADD_FAILURE() << "a transfer more than scripted";
      answers.push_back({"", "", {TTransferEnd::kClientFailure, 404, "not scripted", {}}});
    }
    answer_ = answers.front();
    answers.pop_front();
  }
  // What the network does during one pass of the wait: the whole answer.
  void Step() {
    if (!running_ || ended_) return;
    const TTransferStart& start = starts.back();
    // An empty header stands for a failure before any response, so at_header_end is not called.
    if (!answer_.header.empty()) {
      TResponseParser parser;
      std::string_view input = answer_.header;
      while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
      }
      start.at_header_end(parser);
    }
    // With 100-byte pieces, a 1,000-byte body takes ten writes, and after_piece sees 100, 200 and
    // so on, so a test can act at exactly 300.
    for (size_t at = 0; at < answer_.body.size() && !ended_; at += 100) {
      const std::string piece = answer_.body.substr(at, 100);
      try {
        start.stream->Write(piece.data(), piece.size());
      } catch (const Exception& error) {
        // A write the stream refuses ends cut short with the stream's message, such as the disk
        // refusal in the disk-space test.
        End({TTransferEnd::kCutShort, answer_.outcome.status_code, answer_.outcome.reason_phrase, error.Message()});
        break;
      }
      // Passes the stream's own size, which for a continued part includes the bytes it already
      // held.
      if (after_piece) after_piece(start.stream->Size());
    }
    if (!ended_) End(answer_.outcome);
  }
  bool Ended() const override { return ended_; }
  // An abort with no running transfer is only counted, so the recorded outcome stays.
  void Abort() override {
    if (!running_ || ended_) {
      ++aborts_outside;
      return;
    }
    End({TTransferEnd::kAborted, 404, "Connection aborted on request", {}});
  }
  // Marks the transfer idle. Together with ended_ this tells an abort between transfers from one
  // in the middle of a body.
  TTransferOutcome Finish() override {
    running_ = false;
    return outcome_;
  }

 private:
  void End(const TTransferOutcome& outcome) {
    outcome_ = outcome;
    ended_ = true;
  }
  bool running_ = false;
  bool ended_ = false;
  TScriptedAnswer answer_;
  TTransferOutcome outcome_;
};

// Logs each view call as text, in order. It also notes the scripted time at each pause's start and
// end, so pause lengths can be checked.
class TRecordingView : public TTransferView {
 public:
  explicit TRecordingView(const TScriptedClock& clock) : clock_(clock) {}
  std::vector<std::string> events;
  // The scripted time of each pause's beginning and end.
  std::vector<TRunClock::TTime> pause_times;
  void TransferBegins(const std::wstring& text) override { events.push_back("begin " + WideToUtf8(text)); }
  void TransferEnds() override { events.push_back("end"); }
  void PauseBegins() override {
    events.push_back("pause");
    pause_times.push_back(clock_.Now());
  }
  void PauseEnds() override {
    events.push_back("pause end");
    pause_times.push_back(clock_.Now());
  }
  void ShowLabel(const std::wstring& text) override { events.push_back("label " + WideToUtf8(text)); }

 private:
  const TScriptedClock& clock_;
};

// The wait passes scripted time on the rig's clock and steps the transfer once per pass.
struct TFetcherRig {
  TScriptedTransfer transfer;
  TMemoryDownloadFiles files;
  TNoLeftovers leftovers;
  TScriptedClock clock;
  TRecordingView view{clock};
  TSteppedWait wait{&clock, [this](int) { transfer.Step(); }};
  TDownloadFetcher fetcher{{transfer, files, leftovers, view, clock, wait}};

  // keeps_parts decides whether a cut body's partial file and info are kept for a later fetch.
  TFetchResult Fetch(bool keeps_parts = true) {
    TFetchRequest request{kUrl, kLocal};
    request.keeps_parts = keeps_parts;
    return fetcher.Fetch(request);
  }
  // The partial file lies in the local file's folder, named after the URL.
  std::wstring Partial() const { return L"C:\\game\\" + PartialFileName(kUrl); }
};

const std::string kBody = std::string(1000, 'b');

std::string EndName(TFetchEnd end) {
  switch (end) {
    case TFetchEnd::kWritten: return "written";
    case TFetchEnd::kFailed: return "failed";
    case TFetchEnd::kPartKept: return "part kept";
    case TFetchEnd::kStartOver: return "start over";
    case TFetchEnd::kWholeInstead: return "whole instead";
  }
  return "?";
}

// Each case plays one answer. Only a whole body replaces the local file, and a cut body is kept
// only when parts are kept. For every end other than written, the label equals the failure text.
TEST(DownloadFetcher, TellsWhatEachEndOfATransferMeansForTheFileAndTheLabel) {
  const std::string cut_header = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nETag: \"v1\"\r\n\r\n";
  struct Case {
    const char* what;
    TScriptedAnswer answer;
    bool keeps_parts;
    TFetchEnd end;
    std::string label;
    std::string local;  // the local file afterwards
    bool partial_kept;
  } cases[] = {
      {"the whole body", Whole(kBody), true, TFetchEnd::kWritten, "受信 1000 バイト", kBody, false},
      {"an error answer",
       {"HTTP/1.1 404 Not Found\r\nContent-Length: 6\r\n\r\n", "<html>", {TTransferEnd::kHttpStatus, 404, "Not Found", {}}},
       true, TFetchEnd::kFailed, "通信失敗 : 404 Not Found", "old", false},
      {"a failure of the client",
       {"", "", {TTransferEnd::kClientFailure, 404, "Connection refused (Error #10061)", {}}}, true, TFetchEnd::kFailed,
       "通信失敗 : 404 Connection refused (Error #10061)", "old", false},
      {"cut short, kept for a retry",
       {cut_header, kBody.substr(0, 300), {TTransferEnd::kCutShort, 200, "OK", L"connection closed after 300 of 1000 body bytes"}},
       true, TFetchEnd::kPartKept, "通信失敗 : 200 connection closed after 300 of 1000 body bytes", "old", true},
      {"cut short, nothing kept without parts",
       {cut_header, kBody.substr(0, 300), {TTransferEnd::kCutShort, 200, "OK", L"connection closed after 300 of 1000 body bytes"}},
       false, TFetchEnd::kFailed, "通信失敗 : 200 connection closed after 300 of 1000 body bytes", "old", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFetcherRig rig;
    rig.files.files[kLocal] = "old";
    rig.transfer.answers.push_back(c.answer);
    const TFetchResult result = rig.Fetch(c.keeps_parts);
    EXPECT_EQ(EndName(result.end), EndName(c.end));
    EXPECT_EQ(rig.view.events,
              (std::vector<std::string>{"begin 受信中", "label " + c.label, "end"}));
    if (c.end != TFetchEnd::kWritten) {
      EXPECT_EQ(WideToUtf8(result.failure_text), c.label);
    }
    EXPECT_EQ(rig.files.files[kLocal], c.local);
    EXPECT_EQ(rig.files.files.contains(rig.Partial()), c.partial_kept);
    EXPECT_EQ(rig.files.files.contains(PartialInfoName(rig.Partial())), c.partial_kept);
    // Prepare is called once, with the URL, before the transfer.
    EXPECT_EQ(rig.transfer.prepared, std::vector<std::string>{kUrl}) << "the way to the server worked out first";
  }
}

TEST(DownloadFetcher, ContinuesAKeptPartWithARangeAndWritesTheWhole) {
  TFetcherRig rig;
  // The first fetch keeps 300 of the 1,000 bytes as a part.
  rig.transfer.answers.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nETag: \"v1\"\r\n\r\n", kBody.substr(0, 300),
                                  {TTransferEnd::kCutShort, 200, "OK", L"cut"}});
  ASSERT_EQ(EndName(rig.Fetch().end), "part kept");
  rig.transfer.answers.push_back(
      {"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 300-999/1000\r\nContent-Length: 700\r\nETag: \"v1\"\r\n\r\n",
       kBody.substr(300), {TTransferEnd::kWholeBody, 206, "Partial Content", {}}});
  const TFetchResult result = rig.Fetch();
  EXPECT_EQ(EndName(result.end), "written");
  ASSERT_TRUE(rig.transfer.starts[1].range);
  // The continuation asks from byte 300, the size of the part, and its begin label names those
  // bytes.
  EXPECT_EQ(rig.transfer.starts[1].range->from, 300);
  EXPECT_EQ(rig.view.events.at(3), "begin 受信中 (続きから: 300 バイト受信済み)");
  // The final label counts the whole file, 1000, not just the 700 bytes of this transfer.
  EXPECT_EQ(rig.view.events.at(4), "label 受信 1000 バイト");
  EXPECT_EQ(rig.files.files[kLocal], kBody);
  EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
  EXPECT_FALSE(rig.files.files.contains(PartialInfoName(rig.Partial())));
  ASSERT_TRUE(result.written);
  EXPECT_EQ(result.written->size, 1000u);
}

TEST(DownloadFetcher, AKeptPartThatCannotBeContinuedIsGoneAndAskedForWhole) {
  TFetcherRig rig;
  rig.transfer.answers.push_back({"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nETag: \"v1\"\r\n\r\n", kBody.substr(0, 300),
                                  {TTransferEnd::kCutShort, 200, "OK", L"cut"}});
  ASSERT_EQ(EndName(rig.Fetch().end), "part kept");
  // A 416 to the range means the kept part cannot be continued.
  rig.transfer.answers.push_back({"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n", "",
                                  {TTransferEnd::kHttpStatus, 416, "Range Not Satisfiable", {}}});
  const TFetchResult result = rig.Fetch();
  // start over removes the part and its info, so the next fetch asks for the whole file.
  EXPECT_EQ(EndName(result.end), "start over");
  EXPECT_EQ(WideToUtf8(result.failure_text), "通信失敗 : 416 Range Not Satisfiable");
  EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
  EXPECT_FALSE(rig.files.files.contains(PartialInfoName(rig.Partial())));
}

// In the first case, Content-Length 1000 against 999 free bytes fails at the header, before a
// write. In the second, the free space is enough, but the memory files refuse bytes past 500. That
// write throws in the middle of the body, and the transfer ends cut short with the refusal's
// message. Neither case keeps a part, though parts are kept.
TEST(DownloadFetcher, ABodyThatDoesNotFitTheDiskFailsBeforeAByteIsWritten) {
  struct Case {
    const char* what;
    uint64_t free;
    std::optional<int64_t> refuse_beyond;
    std::string label;
  } cases[] = {
      {"known length past the free space", 999, std::nullopt,
       "通信失敗 : 200 空き容量が足りません (必要 1000 バイト、空き 999 バイト)"},
      {"the disk refuses a write after all", 5000, 500, "通信失敗 : 200 disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFetcherRig rig;
    rig.files.files[kLocal] = "old";
    rig.files.free_space = c.free;
    rig.files.refuse_beyond = c.refuse_beyond;
    rig.transfer.answers.push_back(Whole(kBody));
    int64_t written = 0;
    rig.transfer.after_piece = [&](int64_t size) { written = size; };
    const TFetchResult result = rig.Fetch();
    EXPECT_EQ(EndName(result.end), "failed");
    EXPECT_EQ(WideToUtf8(result.failure_text), c.label);
    EXPECT_EQ(rig.files.files[kLocal], "old");
    EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
    EXPECT_FALSE(rig.files.files.contains(PartialInfoName(rig.Partial())));
    if (!c.refuse_beyond) {
      EXPECT_EQ(written, 0) << "nothing written";
    }
  }
}

TEST(DownloadFetcher, AbortsTheTransferOnTheAbortButtonAndOnceToldToEnd) {
  // With told_to_end set, the fetch ends aborted without a partial file. The abort button pressed
  // at 300 bytes keeps one.
  for (const bool told_to_end : {false, true}) {
    SCOPED_TRACE(told_to_end ? "told to end" : "abort button");
    TFetcherRig rig;
    rig.files.files[kLocal] = "old";
    rig.transfer.answers.push_back(Whole(kBody));
    rig.wait.told_to_end = told_to_end;
    if (!told_to_end) {
      rig.transfer.after_piece = [&](int64_t size) {
        if (size == 300) rig.fetcher.Abort();
      };
    }
    const TFetchResult result = rig.Fetch();
    EXPECT_EQ(EndName(result.end), "failed") << "aborted: never retried";
    EXPECT_EQ(WideToUtf8(result.failure_text), "通信失敗 : 404 Connection aborted on request");
    EXPECT_EQ(rig.files.files[kLocal], "old");
    EXPECT_EQ(rig.files.files.contains(rig.Partial()), !told_to_end) << "kept for the next run";
  }
}

// PauseBeforeRetry waits one second of scripted time. An abort at 300 ms ends it early, and
// told_to_end skips the wait. Every case still shows both pause and pause end.
TEST(DownloadFetcher, PausesASecondBeforeARetryUnlessAbortedOrToldToEnd) {
  struct Case {
    const char* what;
    bool abort_in_pause;
    bool told_to_end;
    bool retry;
    std::chrono::milliseconds waited;
  } cases[] = {
      {"a whole second", false, false, true, 1000ms},
      {"aborted in the pause", true, false, false, 300ms},
      {"told to end", false, true, false, 0ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFetcherRig rig;
    rig.wait.told_to_end = c.told_to_end;
    if (c.abort_in_pause) {
      rig.wait.each_step = [&] {
        if (rig.wait.waited == 300ms) rig.fetcher.Abort();
      };
    }
    // True only when the whole second passed.
    EXPECT_EQ(rig.fetcher.PauseBeforeRetry(), c.retry);
    EXPECT_EQ(rig.wait.waited, c.waited);
    EXPECT_EQ(rig.view.events, (std::vector<std::string>{"pause", "pause end"}));
  }
}

TEST(DownloadFetcher, ReplacesTheFileOnceItsBytesAreOnTheDiskTheWaitGoingOnMeanwhile) {
  TFetcherRig rig;
  rig.files.files[kLocal] = "old";
  rig.files.flushes.slow = true;
  rig.transfer.answers.push_back(Whole(kBody));
  int passes_while_flushing = 0;
  rig.wait.each_step = [&] {
    if (rig.files.flushes.running.empty()) return;
    EXPECT_EQ(rig.files.files[kLocal], "old") << "the old file stays until the new one is on the disk";
    if (++passes_while_flushing == 3) rig.files.flushes.FinishAll();
  };
  const TFetchResult result = rig.Fetch();
  EXPECT_EQ(result.end, TFetchEnd::kWritten);
  // The stamp's size is the body's, 1000.
  ASSERT_TRUE(result.stamp) << "the stamp the file took as it was put in place";
  EXPECT_EQ(result.stamp->size, std::string(kBody).size());
  EXPECT_EQ(passes_while_flushing, 3);
  EXPECT_EQ(rig.files.files[kLocal], kBody);
  EXPECT_EQ(rig.files.flushes.begun, std::vector<std::wstring>{rig.Partial()});
  // Neither an error answer nor an abort begins a flush.
  for (const auto& [what, answer] : {std::pair{"an error answer", TScriptedAnswer{"HTTP/1.1 404 Not Found\r\n\r\n", "",
                                                                                  {TTransferEnd::kHttpStatus, 404, "Not Found", {}}}},
                                     std::pair{"aborted", TScriptedAnswer{"", "", {TTransferEnd::kAborted, 404, "Connection aborted on request", {}}}}}) {
    SCOPED_TRACE(what);
    TFetcherRig failing;
    failing.transfer.answers.push_back(answer);
    failing.Fetch();
    EXPECT_TRUE(failing.files.flushes.begun.empty()) << "only a file that replaces its local file is flushed";
  }
}

// The local file is checked for writing before the transfer. The fetch throws EFCreateError with
// no view event and no Start.
TEST(DownloadFetcher, ALocalFileThatCannotBeWrittenFailsBeforeAnythingChanges) {
  TFetcherRig rig;
  rig.files.uncreatable.insert(kLocal);
  rig.transfer.answers.push_back(Whole(kBody));
  EXPECT_THROW(rig.Fetch(), EFCreateError);
  EXPECT_TRUE(rig.view.events.empty());
  EXPECT_TRUE(rig.transfer.starts.empty());
}

// The run's side of a download line, for the tries of DownloadIfChanged: the
// work folder's files are the fetcher's memory files.
class TRunSide : private TUpdateView, private TWorkFiles, private TFileStarter {
 public:
  explicit TRunSide(TMemoryDownloadFiles& files) : files_(files) {}

  // The run gets this object as its view, its work files and its file starter, together with the
  // fetcher and the game folder.
  TRunServices Services(TFileFetcher& fetcher) { return {*this, fetcher, *this, *this, L"C:\\game\\"}; }
  TWorkFiles& Files() { return *this; }

 private:
  // Confirms every question and never ends, so only the fetcher's outcomes decide how a line ends.
  bool Confirm(const std::wstring&) override { return true; }
  void ShowMessage(const std::wstring&) override {}
  void AddStatus(const std::wstring&) override {}
  void ClearStatus() override {}
  void ShowScript(const std::vector<std::wstring>&) override {}
  bool ToldToEnd() const override { return false; }

  bool Exists(const std::wstring& path) override { return files_.files.contains(path); }
  std::optional<std::wstring> BeginChecks(const std::vector<std::wstring>&, const std::set<std::wstring>&) override {
    return std::nullopt;
  }
  // Size, SHA-1 and SHA-256 of the memory bytes. map::at throws for a path that is not there.
  TFileDigests Digests(const std::wstring& path) override { return DigestsOf(files_.files.at(path)); }
  THeldFile ReadAndHold(const std::wstring& path) override { return {Digests(path), nullptr}; }
  void Downloaded(const std::wstring&, const TFileDigests&, const std::optional<TFileStamp>&) override {}
  std::optional<std::wstring> EndChecks() override { return std::nullopt; }
  void DropChecks() override {}
  std::optional<std::string> Read(const std::wstring& path, uint64_t max_size) override {
    return files_.Read(path, max_size);
  }
  void WriteAtomically(const std::wstring& path, std::string_view bytes) override {
    files_.WriteAtomically(path, bytes);
  }
  std::optional<std::wstring> Open(const std::wstring&, const std::wstring&) override { return std::nullopt; }

  static TFileDigests DigestsOf(const std::string& bytes) {
    TSecHash sha1;
    sha1.InitContext();
    sha1.Update(bytes.data(), bytes.size());
    return {bytes.size(), sha1.Final(), Sha256Of(bytes)};
  }

  TMemoryDownloadFiles& files_;
};

// An answer for the bytes from..to of the body, cut short unless to is its end.
TScriptedAnswer Part(int64_t from, int64_t to) {
  const std::string status = from == 0 ? "HTTP/1.1 200 OK\r\n"
                                       : "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " +
                                             std::to_string(from) + "-999/1000\r\n";
  const bool whole = to == 1000;
  return {status + "Content-Length: " + std::to_string(1000 - from) + "\r\nETag: \"v1\"\r\n\r\n",
          kBody.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)),
          {whole ? TTransferEnd::kWholeBody : TTransferEnd::kCutShort, from == 0 ? 200 : 206, "OK",
           whole ? L"" : L"cut"}};
}

struct TRunRig : TFetcherRig {
  TRunSide side{files};
  // The run sees the rig's memory files through side and fetches through the rig's fetcher, so the
  // tests below drive DownloadIfChanged over the scripted transfer.
  TUpdateRun run{side.Services(fetcher), std::make_unique<TFingerprintTrust>(side.Files()), {}};

  // The line names kBody: a continued file is checked whole against it.
  std::optional<std::wstring> Download(std::optional<std::string> fingerprint = std::nullopt) {
    // The default fingerprint is that of kBody's SHA-1, which a continued file must meet.
    TSecHash sha1;
    sha1.InitContext();
    sha1.Update(kBody.data(), kBody.size());
    return run.DownloadIfChanged(kUrl, fingerprint ? *fingerprint : FingerprintText(sha1.Final()));
  }
  std::vector<std::string> Ranges() const {
    std::vector<std::string> ranges;
    for (const TTransferStart& start : transfer.starts) {
      // Each start shows as its from byte, or as "whole" when it has no range.
      ranges.push_back(start.range ? std::to_string(start.range->from) : "whole");
    }
    return ranges;
  }
};

// Each cut is followed by a one-second pause and a continuation from the bytes kept: 0, then 300,
// then 600. Two pauses give four pause times.
TEST(DownloadFetcherInARun, ContinuesABrokenTransferAfterASecondEachTime) {
  TRunRig rig;
  rig.transfer.answers = {Part(0, 300), Part(300, 600), Part(600, 1000)};
  EXPECT_EQ(rig.Download(), std::nullopt);
  EXPECT_EQ(rig.files.files[kLocal], kBody);
  EXPECT_EQ(rig.Ranges(), (std::vector<std::string>{"whole", "300", "600"}));
  ASSERT_EQ(rig.view.pause_times.size(), 4u);
  EXPECT_EQ(rig.view.pause_times[1] - rig.view.pause_times[0], 1000ms);
  EXPECT_EQ(rig.view.pause_times[3] - rig.view.pause_times[2], 1000ms);
  EXPECT_EQ(rig.view.events.back(), "end");
  EXPECT_FALSE(rig.files.files.contains(rig.Partial()));
}

// The first try and three retries are each cut 100 bytes further. After the third retry the line
// fails with the last failure text, three pauses leave six times, and the part holds 400 bytes.
TEST(DownloadFetcherInARun, GivesUpAfterThreeRetriesAndKeepsThePartForTheNextRun) {
  TRunRig rig;
  rig.transfer.answers = {Part(0, 100), Part(100, 200), Part(200, 300), Part(300, 400)};
  const std::optional<std::wstring> failure = rig.Download();
  ASSERT_TRUE(failure);
  EXPECT_EQ(WideToUtf8(*failure), "通信失敗 : 206 cut");
  EXPECT_EQ(rig.Ranges(), (std::vector<std::string>{"whole", "100", "200", "300"}));
  EXPECT_EQ(rig.view.pause_times.size(), 6u) << "three pauses";
  EXPECT_EQ(rig.files.files[rig.Partial()], kBody.substr(0, 400));
}

TEST(DownloadFetcherInARun, AnAbortInThePauseEndsTheLineAndKeepsThePart) {
  TRunRig rig;
  rig.transfer.answers = {Part(0, 300), Part(300, 1000)};
  rig.wait.each_step = [&] {
    // Aborts 300 ms into the first pause.
    if (rig.view.pause_times.size() == 1 && rig.clock.Now() - rig.view.pause_times[0] == 300ms) rig.fetcher.Abort();
  };
  const std::optional<std::wstring> failure = rig.Download();
  ASSERT_TRUE(failure);
  EXPECT_EQ(WideToUtf8(*failure), "通信失敗 : 200 cut");
  // The abort in the pause ends the line without a retry. The local file is never written, and the
  // 300 bytes stay as the part.
  EXPECT_EQ(rig.Ranges(), std::vector<std::string>{"whole"});
  EXPECT_EQ(rig.view.pause_times[1] - rig.view.pause_times[0], 300ms);
  EXPECT_FALSE(rig.files.files.contains(kLocal));
  EXPECT_EQ(rig.files.files[rig.Partial()], kBody.substr(0, 300));
}

TEST(DownloadFetcherInARun, APartThatCannotBeContinuedIsAskedForWholeOnce) {
  TRunRig rig;
  const TScriptedAnswer refused{"HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n", "",
                                {TTransferEnd::kHttpStatus, 416, "Range Not Satisfiable", {}}};
  // After the 416 the part is dropped, and the whole file is asked once more within the same line.
  rig.transfer.answers = {Part(0, 300), refused, Part(0, 1000)};
  EXPECT_EQ(rig.Download(), std::nullopt);
  EXPECT_EQ(rig.Ranges(), (std::vector<std::string>{"whole", "300", "whole"}));
  EXPECT_EQ(rig.files.files[kLocal], kBody);
}

TEST(DownloadFetcherInARun, AContinuedFileThatIsNotItsLinesIsAskedForWholeOnce) {
  TRunRig rig;
  // The part continued to 1,000 bytes fails the fingerprint given, so the file is asked whole
  // once, and that whole body is written.
  rig.transfer.answers = {Part(0, 300), Part(300, 1000), Part(0, 1000)};
  EXPECT_EQ(rig.Download("0000000000"), std::nullopt) << "a whole body has no fingerprint to meet";
  EXPECT_EQ(rig.Ranges(), (std::vector<std::string>{"whole", "300", "whole"}));
  EXPECT_EQ(rig.files.files[kLocal], kBody);
}

}  // namespace
}  // namespace gs
