// Transfers ahead go by the proxy policy's routes: each starts only once
// the route to its server is known, without a wait of its own, so that it
// takes the route its line would take and the policy's look-ups never run
// on the window's thread; a look-up that takes its time holds back only the
// lines of its server.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/run/scripted_network.h"

namespace gs {
namespace {

using namespace std::chrono_literals;
using namespace test;

const std::string kUpdate = "http://update.test";
const std::string kMirror = "http://mirror.test";

// The servers of the lines: even lines from the update server, odd ones
// from the mirror.
std::string ServerOf(int n) { return n % 2 ? kMirror : kUpdate; }

// The policy's text of a URL, as the source is asked for it.
std::string AskedUrl(int n) { return ServerOf(n) + ":80/files/f" + std::to_string(n) + ".dat"; }

// How many of the source's questions begin with what.
size_t Questions(const TAheadRig& rig, const std::string& what) {
  return static_cast<size_t>(std::count_if(rig.proxy_source.asked.begin(), rig.proxy_source.asked.end(),
                                           [&](const std::string& question) { return question.starts_with(what); }));
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& text : texts) all += text + "\n";
  return all;
}

// A rig whose lines alternate between the two servers, every file whole,
// the script answering per server.
struct TRoutesRig : TAheadRig {
  TRoutesRig(int lines, const TProxySettings& settings, const std::string& update_proxy,
             const std::string& mirror_proxy)
      : TAheadRig(3), lines(lines) {
    proxy_source.settings = settings;
    for (int n = 0; n < lines; ++n) {
      net.answers[UrlOf(n, ServerOf(n))].push_back(WholeAnswer(BodyOf(n)));
      proxy_source.answers[AskedUrl(n)] = n % 2 ? mirror_proxy : update_proxy;
    }
    policy.BeginRefresh(SplitUrl(UrlOf(0, kUpdate)));
    std::vector<std::unique_ptr<TAheadCandidate>> candidates;
    for (int n = 0; n < lines; ++n) {
      candidates.push_back(std::make_unique<TAheadCandidate>(Request(n, ServerOf(n))));
      candidates.back()->must_fetch = [] { return std::optional<bool>(true); };
    }
    fetcher.GoAhead(std::move(candidates));
  }
  TFetchResult Line(int n) { return Fetch(n, ServerOf(n)); }
  // The route each request took, sorted.
  std::vector<std::string> SortedRoutes() const {
    std::vector<std::string> sorted = net.routes;
    std::sort(sorted.begin(), sorted.end());
    return sorted;
  }
  std::vector<std::string> ExpectedRoutes(const std::string& update_route, const std::string& mirror_route) const {
    std::vector<std::string> routes;
    for (int n = 0; n < lines; ++n) {
      routes.push_back(UrlOf(n, ServerOf(n)) + " via " + (n % 2 ? mirror_route : update_route));
    }
    std::sort(routes.begin(), routes.end());
    return routes;
  }
  const int lines;
};

TProxySettings Fixed(const std::string& proxy, const std::string& bypass) {
  TProxySettings settings;
  settings.proxy = proxy;
  settings.bypass = bypass;
  return settings;
}
TProxySettings Scripted() {
  TProxySettings settings;
  settings.auto_config_url = L"http://wpad.test/proxy.pac";
  return settings;
}

TEST(RoutesAhead, TakeTheRouteThePolicyGivesTheirServerAskedOncePerServer) {
  struct Case {
    const char* what;
    TProxySettings settings;
    std::chrono::milliseconds ask_takes;
    std::string update_route;
    std::string mirror_route;
    size_t asks;  // script questions beyond the one read with the settings
  } cases[] = {
      {"no proxy", {}, 0ms, "direct", "direct", 0},
      {"a fixed proxy, the mirror bypassed", Fixed("proxy.test:3128", "mirror.test"), 0ms, "proxy.test:3128",
       "direct", 0},
      {"a script, answering at once", Scripted(), 0ms, "script.test:8080", "direct", 1},
      {"a script, answering in a second", Scripted(), 1000ms, "script.test:8080", "direct", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TRoutesRig rig(12, c.settings, "script.test:8080", "");
    rig.proxy_source.ask_takes = c.ask_takes;
    for (int n = 0; n < rig.lines; ++n) ASSERT_EQ(rig.Line(n).end, TFetchEnd::kWritten) << n;
    rig.fetcher.EndAhead();
    EXPECT_EQ(rig.SortedRoutes(), rig.ExpectedRoutes(c.update_route, c.mirror_route));
    EXPECT_EQ(Questions(rig, "ask "), c.asks) << Joined(rig.proxy_source.asked);
    EXPECT_EQ(Questions(rig, "ask now"), 0u) << "nothing asked on the window's thread";
    EXPECT_EQ(rig.net.requests.size(), static_cast<size_t>(rig.lines)) << "every file fetched once, ahead or not";
  }
}

TEST(RoutesAhead, WaitForASlowLookUpWithoutHoldingUpTheLineShownOrTheOtherServersLines) {
  TRoutesRig rig(8, Scripted(), "", "script.test:8080");
  rig.proxy_source.ask_takes = 3000ms;
  const TRunClock::TTime began = rig.clock.now;
  ASSERT_EQ(rig.Line(0).end, TFetchEnd::kWritten);
  EXPECT_LT(rig.clock.now - began, 1s) << "the line did not wait for the mirror's look-up";
  EXPECT_EQ(rig.net.requests, (std::vector<std::string>{UrlOf(0, kUpdate), UrlOf(2, kUpdate), UrlOf(4, kUpdate)}))
      << "the update server's lines went ahead, the mirror's wait for their route";
  EXPECT_EQ(rig.proxy_source.asked, (std::vector<std::string>{"read " + AskedUrl(0), "ask " + AskedUrl(1)}));
  // The mirror's first line waits for the look-up begun ahead, then the
  // mirror's lines go ahead by its answer.
  ASSERT_EQ(rig.Line(1).end, TFetchEnd::kWritten);
  EXPECT_GE(rig.clock.now - began, 3s);
  for (int n = 2; n < rig.lines; ++n) ASSERT_EQ(rig.Line(n).end, TFetchEnd::kWritten) << n;
  rig.fetcher.EndAhead();
  EXPECT_EQ(rig.SortedRoutes(), rig.ExpectedRoutes("direct", "script.test:8080"));
  EXPECT_EQ(rig.proxy_source.asked.size(), 2u) << "the mirror asked once";
}

TEST(RoutesAhead, StartNothingWhoseLookUpEndsAfterTheAbortButtonOrTheCloseBox) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "the close box" : "the abort button");
    TRoutesRig rig(6, Scripted(), "", "script.test:8080");
    rig.net.answers[UrlOf(0, kUpdate)] = {Stalling(BodyOf(0))};
    rig.proxy_source.ask_takes = 2000ms;
    int steps = 0;
    rig.wait.each_step = [&] {
      if (++steps != 5) return;
      if (close_box) {
        rig.wait.told_to_end = true;
      } else {
        rig.fetcher.Abort();
      }
    };
    EXPECT_EQ(rig.Line(0).end, TFetchEnd::kFailed);
    rig.wait.each_step = nullptr;
    // Time passes while the window shows the failure: the look-up ends.
    rig.clock.now += 3s;
    rig.proxy_source.Progress();
    EXPECT_EQ(rig.Line(1).end, close_box ? TFetchEnd::kFailed : TFetchEnd::kWritten);
    rig.fetcher.EndAhead();
    for (const std::string& request : rig.net.requests) {
      EXPECT_TRUE(request == UrlOf(1, kMirror) || request.starts_with(kUpdate)) << request << " went ahead";
    }
    EXPECT_EQ(rig.net.open[ServerOfUrl(kUpdate)], 0) << "every transfer ended";
    EXPECT_EQ(rig.proxy_source.asked.size(), 2u) << "the mirror asked once";
  }
}

}  // namespace
}  // namespace gs
