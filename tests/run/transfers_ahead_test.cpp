// Several transfers at once: which download lines may go ahead, the pool of
// transfers with its limit per server, and the fetcher over scripted
// transfers that end in any order, files in memory and a scripted clock:
// local files replaced and results given in line order, a failure ahead
// tried again at its line, the abort button and the close box during
// several transfers, the limit held.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "core/text.h"
#include "run/ahead_lines.h"
#include "run/download_fetcher.h"
#include "run/partial_files.h"
#include "run/transfer_pool.h"
#include "tests/run/scripted_network.h"

namespace gs {
namespace {

using namespace std::chrono_literals;
using namespace test;

TEST(AheadLines, AreTheDownloadLinesOfFilesNoOtherLineNamesButTheUpdateInformation) {
  const std::vector<std::string> script = {
      "MSG\thello",
      "DLD\thttp://s.test/a.dat\tAAAAAAAAAA",
      "DLD\thttp://s.test/b.dat\tBBBBBBBBBB",
      "OPN\ta.dat\tAAAAAAAAAA",
      "DLD\thttp://s.test/one/c.dat\tCCCCCCCCCC",
      "DLD\thttp://s.test/two/C.DAT\tCCCCCCCCCC",  // the same local file, in another case
      "DLD\thttp://s.test/qzd/updates/1.0/upinfo.txt\tDDDDDDDDDD",
      "DLD\thttp://s.test/dir/\tEEEEEEEEEE",  // no file of the work folder
      "DLD\thttp://s.test/e.dat\tEEEEEEEEEE",
  };
  std::vector<TUpdateCommand> commands;
  for (const std::string& line : script) commands.push_back(ParseUpdateCommand(line));
  std::vector<std::string> ahead;
  // Each TAheadLine keeps the index of its line within the script and the full local path in the
  // work folder.
  for (const TAheadLine& line : LinesThatMayGoAhead(commands, kWork, kWork + L"upinfo.txt")) {
    ahead.push_back(std::to_string(line.index) + " " + line.url + " " + WideToUtf8(line.local));
  }
  EXPECT_EQ(ahead, (std::vector<std::string>{"1 http://s.test/a.dat C:\\game\\a.dat",
                                             "2 http://s.test/b.dat C:\\game\\b.dat",
                                             "8 http://s.test/e.dat C:\\game\\e.dat"}));
}

TEST(AheadLines, CountConnectionsByScehemeHostAndPort) {
  // Host letters are compared without case and an explicit port 80 equals the default; another
  // scheme, port or host is another server.
  EXPECT_EQ(ServerOfUrl("http://Update.Test/a"), ServerOfUrl("http://update.test:80/b"));
  EXPECT_NE(ServerOfUrl("http://update.test/a"), ServerOfUrl("https://update.test/a"));
  EXPECT_NE(ServerOfUrl("http://update.test/a"), ServerOfUrl("http://update.test:8080/a"));
  EXPECT_NE(ServerOfUrl("http://update.test/a"), ServerOfUrl("http://mirror.test/a"));
}

TEST(TransferPool, HoldsItsLimitPerServerReusesIdleTransfersAndClosesThemForAnotherServer) {
  TScriptedNet net;
  TNetMaker maker(net);
  // At most two transfers per server.
  TTransferPool pool(maker, 2);
  TTransfer* first = pool.Acquire(UrlOf(1));
  TTransfer* second = pool.Acquire(UrlOf(2));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // With two busy transfers on the same server, a third Acquire yields null instead of making one.
  EXPECT_EQ(pool.Acquire(UrlOf(3)), nullptr) << "the server has its limit busy";
  pool.Release(*first);
  // Host case and explicit port 80 count as the same server, so the released transfer is handed
  // back instead of a new one being made.
  EXPECT_EQ(pool.Acquire(UrlOf(3, "http://UPDATE.test:80")), first) << "the idle one with its connection";
  pool.Release(*first);
  pool.Release(*second);
  // For a new server the pool closes an idle transfer and reuses it, which is why maker.made stays
  // at 2.
  EXPECT_NE(pool.Acquire(UrlOf(4, "http://mirror.test")), nullptr) << "an idle one, closed, for another server";
  EXPECT_EQ(maker.made, 2);
}


TEST(TransfersAhead, ReplaceTheFilesInLineOrderWhateverOrderTheTransfersEndIn) {
  // Both orders in which the scripted network ends its running transfers must give the same
  // results.
  for (const bool newest_first : {false, true}) {
    SCOPED_TRACE(newest_first ? "the newest transfer ends first" : "the oldest transfer ends first");
    constexpr int kLines = 12;
    TAheadRig rig(3);
    rig.net.newest_first = newest_first;
    for (int n = 0; n < kLines; ++n) rig.net.answers[UrlOf(n)].push_back(WholeAnswer(BodyOf(n)));
    rig.GoAhead(kLines);
    for (int n = 0; n < kLines; ++n) {
      // Before line n is fetched, neither its file nor any later one is in place, even when later
      // transfers have already ended.
      for (int later = n; later < kLines; ++later) {
        EXPECT_FALSE(rig.Has(LocalOf(later))) << "file " << later << " replaced before line " << n;
      }
      const TFetchResult result = rig.Fetch(n);
      ASSERT_EQ(result.end, TFetchEnd::kWritten) << n;
      EXPECT_EQ(rig.files.files[LocalOf(n)], BodyOf(n));
      // Each line shows only its own transfer: one begin, a label with its own byte count, and an
      // end.
      EXPECT_EQ(rig.view.events.front(), "begin 受信中");
      EXPECT_EQ(rig.view.events[rig.view.events.size() - 2], "label 受信 " + std::to_string(BodyOf(n).size()) + " バイト");
      EXPECT_EQ(rig.view.events.back(), "end");
    }
    rig.fetcher.EndAhead();
    // Every line's Fetch used the transfer that went ahead for it, so each URL was requested once.
    EXPECT_EQ(rig.net.requests.size(), static_cast<size_t>(kLines)) << "every file fetched once";
    // The checks below require the rig's 3 to allow three open transfers to the server, all of
    // them closed after EndAhead.
    EXPECT_EQ(rig.net.most_open[ServerOfUrl(UrlOf(0))], 3);
    EXPECT_LE(rig.maker.made, 3);
    EXPECT_EQ(rig.net.open[ServerOfUrl(UrlOf(0))], 0);
  }
}

// The files of the next lines to start are made ready beside the run, in
// line order and a few at a time (the first lines start at once); what a
// run that ends leaves unused is given up.
TEST(TransfersAhead, HaveTheFilesOfTheNextLinesMadeReadyBeforeTheirTransfersStart) {
  for (const int fetched : {12, 1}) {
    SCOPED_TRACE(fetched == 12 ? "every line fetched" : "the run ends after its first line");
    constexpr int kLines = 12;
    TAheadRig rig(3);
    for (int n = 0; n < kLines; ++n) rig.net.answers[UrlOf(n)].push_back(WholeAnswer(BodyOf(n)));
    const auto count = [](const std::vector<std::wstring>& locals, const std::wstring& local) {
      return std::count(locals.begin(), locals.end(), local);
    };
    // After every step, the files made ready but neither opened nor given up may never exceed
    // kMaxForeseen.
    rig.wait.each_step = [&] {
      const auto waiting = std::count_if(rig.files.foreseen.begin(), rig.files.foreseen.end(), [&](const auto& local) {
        return count(rig.files.opened, local) == 0 && count(rig.files.unforeseen, local) == 0;
      });
      EXPECT_LE(static_cast<size_t>(waiting), TDownloadFetcher::kMaxForeseen);
    };
    rig.GoAhead(kLines);
    for (int n = 0; n < fetched; ++n) ASSERT_EQ(rig.Fetch(n).end, TFetchEnd::kWritten) << n;
    rig.fetcher.EndAhead();
    ASSERT_FALSE(rig.files.foreseen.empty());
    int first = 0;
    while (first < kLines && LocalOf(first) != rig.files.foreseen.front()) ++first;
    EXPECT_EQ(first, 3) << "the lines that started at once need nothing made ready";
    if (fetched == kLines) {
      EXPECT_EQ(rig.files.foreseen.back(), LocalOf(kLines - 1));
    }
    // The files made ready are consecutive lines, in line order.
    for (int n = first; n < first + static_cast<int>(rig.files.foreseen.size()); ++n) {
      EXPECT_EQ(rig.files.foreseen[n - first], LocalOf(n)) << "in line order";
    }
    // Each file made ready is either opened by its transfer or given up, exactly once.
    for (const std::wstring& local : rig.files.foreseen) {
      EXPECT_EQ(count(rig.files.opened, local) + count(rig.files.unforeseen, local), 1)
          << "each foreseen file is opened or given up, once";
      if (count(rig.files.opened, local) == 0) {
        // The comparison is of the path text, so it relies on LocalOf's names sorting in line
        // order.
        EXPECT_GE(local, LocalOf(fetched)) << "only lines not fetched are given up";
      }
    }
    // The partial file prepared for a line is the one PartialFilePath derives from its local file
    // and URL.
    EXPECT_EQ(rig.files.foreseen_partials[LocalOf(first)], PartialFilePath(LocalOf(first), UrlOf(first)));
  }
}

TEST(TransfersAhead, PutAWholeBodyOnTheDiskBeforeItsLineComes) {
  TAheadRig rig(3);
  // Flushes do not finish on their own; FinishAll in each_step finishes them.
  rig.files.flushes.slow = true;
  for (int n = 0; n < 3; ++n) rig.net.answers[UrlOf(n)].push_back(WholeAnswer(BodyOf(n)));
  rig.GoAhead(3);
  rig.wait.each_step = [&] {
    // The disk finishes a flush only once every transfer has ended.
    if (rig.net.running.empty()) rig.files.flushes.FinishAll();
  };
  ASSERT_EQ(rig.Fetch(0).end, TFetchEnd::kWritten);
  EXPECT_EQ(rig.files.flushes.begun.size(), 3u) << "the files ahead began to flush as their transfers ended";
  for (int n = 1; n < 3; ++n) {
    // Flushed but not yet put in place: a file is replaced only when its own line is fetched.
    EXPECT_FALSE(rig.Has(LocalOf(n)));
    ASSERT_EQ(rig.Fetch(n).end, TFetchEnd::kWritten);
    EXPECT_EQ(rig.files.files[LocalOf(n)], BodyOf(n));
  }
  EXPECT_EQ(rig.files.flushes.begun.size(), 3u) << "each file flushed once";
}

TEST(TransfersAhead, ShowOnlyTheLinesOwnTransferInTheLabel) {
  TAheadRig rig(2);
  rig.net.answers[UrlOf(0)].push_back(Stalling(BodyOf(0)));
  rig.net.answers[UrlOf(1)].push_back(WholeAnswer(BodyOf(1)));
  rig.GoAhead(2);
  // Line 0 waits for its own transfer while line 1's ends ahead; the abort
  // ends line 0's.
  int steps = 0;
  rig.wait.each_step = [&] {
    if (++steps == 5) rig.fetcher.Abort();
  };
  EXPECT_EQ(rig.Fetch(0).end, TFetchEnd::kFailed);
  for (const std::string& event : rig.view.events) {
    EXPECT_NE(event, "received " + std::to_string(BodyOf(1).size())) << "line 1's bytes shown at line 0";
  }
  // The label before the end shows the abort's failure text.
  EXPECT_EQ(rig.view.events[rig.view.events.size() - 2], "label 通信失敗 : 404 Connection aborted on request");
  rig.wait.each_step = nullptr;
  EXPECT_EQ(rig.Fetch(1).end, TFetchEnd::kWritten) << "ended whole ahead before the abort";
  EXPECT_EQ(rig.view.events, (std::vector<std::string>{"begin 受信中", "label 受信 301 バイト", "end"}));
}

TEST(TransfersAhead, TryAFailureAheadAgainAtItsLineAsIfItStartedThere) {
  struct Case {
    const char* what;
    std::vector<TNetAnswer> answers;  // of line 1
    TFetchEnd end;
    std::string label;
  } cases[] = {
      {"it succeeds at its line", {NotFound(), WholeAnswer(BodyOf(1))}, TFetchEnd::kWritten, "label 受信 301 バイト"},
      {"it fails at its line too", {NotFound(), NotFound()}, TFetchEnd::kFailed, "label 通信失敗 : 404 Not Found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TAheadRig rig(3);
    rig.net.answers[UrlOf(0)].push_back(WholeAnswer(BodyOf(0)));
    for (const TNetAnswer& answer : c.answers) rig.net.answers[UrlOf(1)].push_back(answer);
    rig.GoAhead(2);
    ASSERT_EQ(rig.Fetch(0).end, TFetchEnd::kWritten);
    ASSERT_EQ(rig.net.requests.size(), 2u) << "line 1 went ahead";
    const TFetchResult result = rig.Fetch(1);
    EXPECT_EQ(result.end, c.end);
    EXPECT_EQ(rig.net.requests.size(), 3u) << "asked again at its line";
    EXPECT_EQ(rig.view.events.front(), "begin 受信中");
    EXPECT_EQ(rig.view.events[rig.view.events.size() - 2], c.label);
    // A single begin shows that the failure ahead never reached the view.
    EXPECT_EQ(std::count(rig.view.events.begin(), rig.view.events.end(), "begin 受信中"), 1)
        << "the failure ahead is not shown";
    EXPECT_EQ(rig.Has(LocalOf(1)), c.end == TFetchEnd::kWritten);
  }
}

TEST(TransfersAhead, GoOnlyOnceTheCheckSaysTheFileMustBeFetched) {
  TAheadRig rig(3);
  int asked = 0;
  rig.checks[1] = [&]() -> std::optional<bool> {
    if (++asked < 3) return std::nullopt;  // its digest is not known yet
    return true;
  };
  rig.checks[2] = [] { return std::optional<bool>(false); };  // current
  rig.net.answers[UrlOf(0)].push_back(Stalling(BodyOf(0)));
  rig.net.answers[UrlOf(1)].push_back(WholeAnswer(BodyOf(1)));
  rig.GoAhead(3);
  int steps = 0;
  rig.wait.each_step = [&] {
    if (++steps == 10) rig.fetcher.Abort();
  };
  rig.Fetch(0);
  EXPECT_EQ(rig.net.requests, (std::vector<std::string>{UrlOf(0), UrlOf(1)}));
  EXPECT_GE(asked, 3);
}

TEST(TransfersAhead, EndEveryTransferOnTheAbortButtonOrTheCloseBoxWithTheirPartsKept) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "the close box" : "the abort button");
    constexpr int kLines = 8;
    TAheadRig rig(4);
    for (int n = 0; n < kLines; ++n) rig.net.answers[UrlOf(n)].push_back(Stalling(BodyOf(n)));
    rig.GoAhead(kLines);
    int steps = 0;
    size_t requests_at_abort = 0;
    // On the fifth step the requests are counted, then the run is ended by the close box or by the
    // abort button.
    rig.wait.each_step = [&] {
      if (++steps != 5) return;
      requests_at_abort = rig.net.requests.size();
      if (close_box) {
        rig.wait.told_to_end = true;
      } else {
        rig.fetcher.Abort();
      }
    };
    const TFetchResult result = rig.Fetch(0);
    EXPECT_EQ(result.end, TFetchEnd::kFailed);
    EXPECT_EQ(result.failure_text, L"通信失敗 : 404 Connection aborted on request");
    EXPECT_EQ(requests_at_abort, 4u) << "the line's own and three ahead";
    rig.wait.each_step = nullptr;
    for (int n = 1; n < kLines; ++n) rig.net.answers[UrlOf(n)].push_back(WholeAnswer(BodyOf(n)));
    // Nothing starts ahead after the abort: the next line fetches its own.
    const TFetchResult next = rig.Fetch(1);
    EXPECT_EQ(rig.net.requests.size(), requests_at_abort + (close_box ? 0 : 1));
    EXPECT_EQ(next.end, close_box ? TFetchEnd::kFailed : TFetchEnd::kWritten);
    rig.fetcher.EndAhead();
    // Every transfer was closed, including those ended while ahead.
    EXPECT_EQ(rig.net.open[ServerOfUrl(UrlOf(0))], 0) << "every transfer ended";
    for (int n = 2; n < 4; ++n) {
      const std::wstring partial = kWork + PartialFileName(UrlOf(n));
      EXPECT_EQ(rig.files.files[partial], BodyOf(n).substr(0, BodyOf(n).size() / 2)) << n;
      EXPECT_TRUE(rig.Has(PartialInfoName(partial))) << "its part described for the next try";
      EXPECT_FALSE(rig.Has(LocalOf(n)));
    }
  }
}

TEST(TransfersAhead, GiveTheLatestLinesConnectionToTheLineThatNeedsOne) {
  TAheadRig rig(2);
  rig.net.answers[UrlOf(0)] = {WholeAnswer(BodyOf(0))};
  rig.net.answers[UrlOf(1)] = {NotFound(), WholeAnswer(BodyOf(1))};
  rig.net.answers[UrlOf(2)] = {Stalling(BodyOf(2))};
  rig.net.answers[UrlOf(3)] = {Stalling(BodyOf(3)), WholeAnswer(BodyOf(3))};
  rig.GoAhead(4);
  ASSERT_EQ(rig.Fetch(0).end, TFetchEnd::kWritten);
  // Line 1 failed ahead while lines 2 and 3 hold both connections: line 3's
  // gives its connection up.
  ASSERT_EQ(rig.Fetch(1).end, TFetchEnd::kWritten);
  EXPECT_EQ(rig.net.requests, (std::vector<std::string>{UrlOf(0), UrlOf(1), UrlOf(2), UrlOf(3), UrlOf(1)}));
  EXPECT_LE(rig.net.most_open[ServerOfUrl(UrlOf(0))], 2);
  int steps = 0;
  rig.wait.each_step = [&] {
    if (++steps == 3) rig.fetcher.Abort();
  };
  EXPECT_EQ(rig.Fetch(2).end, TFetchEnd::kFailed);
  rig.wait.each_step = nullptr;
  EXPECT_EQ(rig.Fetch(3).end, TFetchEnd::kWritten) << "its kept part continued at its line";
  EXPECT_EQ(rig.files.files[LocalOf(3)], BodyOf(3));
  rig.fetcher.EndAhead();
}

TEST(TransfersAhead, HoldTheLimitForEachServer) {
  TAheadRig rig(2);
  constexpr int kLines = 10;
  std::vector<std::string> servers;
  // Lines alternate between two servers, so the limit is counted for each server separately.
  for (int n = 0; n < kLines; ++n) servers.push_back(n % 2 ? "http://mirror.test" : "http://update.test");
  std::vector<std::unique_ptr<TAheadCandidate>> candidates;
  for (int n = 0; n < kLines; ++n) {
    rig.net.answers[UrlOf(n, servers[n])].push_back(WholeAnswer(BodyOf(n)));
    candidates.push_back(std::make_unique<TAheadCandidate>(rig.Request(n, servers[n])));
    // Every check answers at once that its file must be fetched, so every line may go ahead.
    candidates.back()->must_fetch = [] { return std::optional<bool>(true); };
  }
  rig.fetcher.GoAhead(std::move(candidates));
  for (int n = 0; n < kLines; ++n) ASSERT_EQ(rig.Fetch(n, servers[n]).end, TFetchEnd::kWritten) << n;
  // No server ever had more than two transfers open, and each URL was requested once.
  for (const auto& [server, most] : rig.net.most_open) EXPECT_LE(most, 2) << server;
  EXPECT_EQ(rig.net.requests.size(), static_cast<size_t>(kLines));
}

}  // namespace
}  // namespace gs
