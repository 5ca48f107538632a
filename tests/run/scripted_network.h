// The transfers of a run over a scripted network, for the tests of the
// fetcher with several transfers at once: answers per URL that end when the
// network lets them, a view that records what it shows, files in memory, a
// scripted clock, and a proxy policy over scripted settings, all in one rig.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text.h"
#include "run/ahead_lines.h"
#include "run/download_fetcher.h"
#include "run/proxy_policy.h"
#include "run/transfer_pool.h"
#include "tests/run/memory_download_files.h"
#include "tests/run/scripted_clock.h"
#include "tests/run/scripted_proxy_source.h"
#include "tests/run/stepped_wait.h"

namespace gs::test {

using namespace std::chrono_literals;

inline const std::wstring kWork = L"C:\\game\\";

inline std::wstring LocalOf(int n) { return kWork + L"f" + std::to_wstring(n) + L".dat"; }
inline std::string UrlOf(int n, const std::string& server = "http://update.test") {
  return server + "/files/f" + std::to_string(n) + ".dat";
}
inline std::string BodyOf(int n) { return std::string(300 + n, static_cast<char>('a' + n % 26)); }

// A scripted network: each URL answers from its own list, a transfer ends
// only when the network lets it (one per pass of the wait, in the order the
// test chooses), and it counts the connections in use. Its transfers go by
// the routes of a proxy policy, when it has one, and note the route each
// request took.
struct TNetAnswer {
  std::string header;
  std::string body;
  TTransferOutcome outcome;
  bool stalls = false;  // half the body comes, then nothing until aborted
};

inline TNetAnswer WholeAnswer(const std::string& body) {
  return {"HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nETag: \"v1\"\r\n\r\n", body,
          {TTransferEnd::kWholeBody, 200, "OK", {}}};
}
inline TNetAnswer NotFound() {
  return {"HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\n", "not found", {TTransferEnd::kHttpStatus, 404,
                                                                               "Not Found", {}}};
}
inline TNetAnswer Stalling(const std::string& body) {
  TNetAnswer answer = WholeAnswer(body);
  answer.stalls = true;
  return answer;
}

class TNetTransfer;

struct TScriptedNet {
  std::map<std::string, std::deque<TNetAnswer>> answers;
  std::vector<std::string> requests;
  std::vector<TNetTransfer*> running;  // in the order started
  std::map<std::string, int> open;     // connections in use per server
  std::map<std::string, int> most_open;
  bool newest_first = false;
  TProxyPolicy* policy = nullptr;
  std::vector<std::string> routes;  // "<url> via <proxy or direct>", in the order started
  void Step();
};

class TNetTransfer : public TTransfer {
 public:
  explicit TNetTransfer(TScriptedNet& net) : net_(net) {}
  void Prepare(const std::string& url) override {
    if (net_.policy) net_.policy->Prepare(SplitUrl(url));
  }
  void Start(const TTransferStart& start) override {
    start_ = start;
    net_.requests.push_back(start.url);
    if (net_.policy) {
      const std::optional<TProxyServer> proxy = net_.policy->ProxyFor(SplitUrl(start.url));
      net_.routes.push_back(start.url + " via " + (proxy ? proxy->Text() : "direct"));
    }
    ASSERT_FALSE(net_.answers[start.url].empty()) << start.url;
    answer_ = net_.answers[start.url].front();
    net_.answers[start.url].pop_front();
    ended_ = false;
    server_ = ServerOfUrl(start.url);
    net_.most_open[server_] = std::max(net_.most_open[server_], ++net_.open[server_]);
    net_.running.push_back(this);
    Deliver(answer_.stalls ? answer_.body.size() / 2 : answer_.body.size());
  }
  bool Ended() const override { return ended_; }
  void Abort() override {
    if (ended_) return;
    End({TTransferEnd::kAborted, 404, "Connection aborted on request", {}});
  }
  TTransferOutcome Finish() override {
    --net_.open[server_];
    return outcome_;
  }
  bool Stalls() const { return answer_.stalls; }
  void EndNow() { End(answer_.outcome); }

 private:
  void Deliver(size_t body_bytes) {
    TResponseParser parser;
    std::string_view input = answer_.header;
    while (parser.Next(input) != TResponseEvent::kHeaderEnd) {
      if (start_.on_header_line) start_.on_header_line();
    }
    start_.at_header_end(parser);
    if (ended_) return;
    start_.stream->Write(answer_.body.data(), body_bytes);
    if (start_.on_body_data) start_.on_body_data(static_cast<int64_t>(body_bytes));
  }
  void End(const TTransferOutcome& outcome) {
    outcome_ = outcome;
    ended_ = true;
    std::erase(net_.running, this);
  }

  TScriptedNet& net_;
  TTransferStart start_;
  TNetAnswer answer_;
  TTransferOutcome outcome_;
  bool ended_ = true;
  std::string server_;
};

inline void TScriptedNet::Step() {
  std::vector<TNetTransfer*> order = running;
  if (newest_first) std::reverse(order.begin(), order.end());
  for (TNetTransfer* transfer : order) {
    if (transfer->Stalls()) continue;
    transfer->EndNow();
    return;
  }
}

class TNetMaker : public TTransferMaker {
 public:
  explicit TNetMaker(TScriptedNet& net) : net_(net) {}
  int made = 0;
  std::unique_ptr<TTransfer> Make() override {
    ++made;
    return std::make_unique<TNetTransfer>(net_);
  }

 private:
  TScriptedNet& net_;
};

class TRecordingView : public TTransferView {
 public:
  std::vector<std::string> events;
  void TransferBegins(const std::wstring& text) override { events.push_back("begin " + WideToUtf8(text)); }
  void TransferEnds() override { events.push_back("end"); }
  void PauseBegins() override { events.push_back("pause"); }
  void PauseEnds() override { events.push_back("pause end"); }
  void ShowLabel(const std::wstring& text) override { events.push_back("label " + WideToUtf8(text)); }
  void ShowHeaderLine() override { events.push_back("."); }
  void ShowReceived(int64_t count) override { events.push_back("received " + std::to_string(count)); }
};

struct TAheadRig {
  explicit TAheadRig(int limit) : pool(maker, limit) { net.policy = &policy; }

  TScriptedNet net;
  TNetMaker maker{net};
  TTransferPool pool;
  TNetTransfer unused{net};
  TMemoryDownloadFiles files;
  TNoLeftovers leftovers;
  TRecordingView view;
  TScriptedClock clock;
  // The system's proxy settings: none unless the test sets them before
  // BeginRefresh.
  TScriptedSource proxy_source{clock};
  TSteppedWait wait{&clock,
                    [this](int) {
                      proxy_source.Progress();
                      net.Step();
                    },
                    10000};
  TProxyPolicy policy{proxy_source, clock, wait};
  TDownloadFetcher fetcher{{unused, files, leftovers, view, clock, wait, &pool, &policy}};
  // What each line's check says, asked by the fetcher before going ahead.
  std::map<int, std::function<std::optional<bool>()>> checks;

  TFetchRequest Request(int n, const std::string& server = "http://update.test") const {
    TFetchRequest request{UrlOf(n, server), LocalOf(n)};
    request.keeps_parts = true;
    return request;
  }
  void GoAhead(int lines, const std::string& server = "http://update.test") {
    std::vector<std::unique_ptr<TAheadCandidate>> candidates;
    for (int n = 0; n < lines; ++n) {
      candidates.push_back(std::make_unique<TAheadCandidate>(Request(n, server)));
      candidates.back()->must_fetch = checks.contains(n) ? checks[n] : [] { return std::optional<bool>(true); };
    }
    fetcher.GoAhead(std::move(candidates));
  }
  TFetchResult Fetch(int n, const std::string& server = "http://update.test") {
    view.events.clear();
    return fetcher.Fetch(Request(n, server));
  }
  bool Has(const std::wstring& path) const { return files.files.contains(path); }
};
}  // namespace gs::test
