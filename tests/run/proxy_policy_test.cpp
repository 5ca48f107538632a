// The proxy policy over a scripted source of settings, a scripted clock and
// a wait that lets the scripted time pass.
#include "run/proxy_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "tests/run/scripted_clock.h"
#include "tests/run/scripted_proxy_source.h"
#include "tests/run/stepped_wait.h"

namespace gs {
namespace {

using test::TScriptedClock;
using test::TScriptedSource;
using test::TSteppedWait;

using namespace std::chrono_literals;
using TTime = TRunClock::TTime;

// Members are built in the order declared: the clock, then the source on it, then a wait that
// advances that clock and on each step marks done the source's look-ups whose scripted time has
// passed, then the policy over all three. This is how a wait in the policy lets a scripted look-up
// finish.
struct TPolicyRig {
  TScriptedClock clock;
  TScriptedSource source{clock};
  TSteppedWait wait{&clock, [this](int) { source.Progress(); }};
  TProxyPolicy policy{source, clock, wait};
};

const TUrlParts kFirst = SplitUrl("http://update.test/qzd/updates/1.0/upinfo.txt");
const TUrlParts kFiles = SplitUrl("http://files.test/a.dat");
// Differs from kFiles only in the host's letter case and the path, so it must count as the same
// server.
const TUrlParts kFilesOther = SplitUrl("http://FILES.test/b.dat");
const TUrlParts kLocal = SplitUrl("http://intranet/a.dat");
// The text the source is asked with: the policy writes the URL with its port, here 80, filled in.
constexpr char kFirstText[] = "http://update.test:80/qzd/updates/1.0/upinfo.txt";
constexpr char kFilesText[] = "http://files.test:80/a.dat";

// An empty optional means no proxy, shown as "direct".
std::string ProxyText(const std::optional<TProxyServer>& proxy) { return proxy ? proxy->Text() : "direct"; }

// Each case gives the wait the policy makes at Prepare. For example, a read of 7 s begun 4 s
// before Prepare is waited on for 1 s, up to the 5 s bound, and then given up.
TEST(ProxyPolicy, TakesTheSettingsReadAtTheRunsFirstTransferWithinFiveSecondsOfTheRead) {
  struct Case {
    const char* what;
    std::chrono::milliseconds read_takes;
    std::chrono::milliseconds begun_before;  // the refresh began this long before the first transfer
    bool told_to_end;
    std::string proxy;
    std::chrono::milliseconds waited;
  } cases[] = {
      {"read at once", 0ms, 0ms, false, "proxy.test:8080", 0ms},
      {"read in two seconds", 2000ms, 0ms, false, "proxy.test:8080", 2000ms},
      {"read while the player confirmed", 3000ms, 3000ms, false, "proxy.test:8080", 0ms},
      {"read that takes seven seconds: none", 7000ms, 0ms, false, "direct", 5000ms},
      {"the bound counts from the read's start", 7000ms, 4000ms, false, "direct", 1000ms},
      {"told to end meanwhile: none", 2000ms, 0ms, true, "direct", 0ms},
  };
  // Each case gets a fresh rig, so no read or cached route carries over between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPolicyRig rig;
    rig.source.settings.proxy = "proxy.test:8080";
    rig.source.settings.bypass = "<local>";
    rig.source.read_takes = c.read_takes;
    rig.policy.BeginRefresh(kFirst);
    rig.clock.now += c.begun_before;
    // After time is moved on, a read that has finished by now is marked done before Prepare looks
    // at it.
    rig.source.Progress();
    // Set only after BeginRefresh, so only the wait inside Prepare sees the request to end.
    rig.wait.told_to_end = c.told_to_end;
    rig.policy.Prepare(kFirst);
    EXPECT_EQ(rig.wait.waited, c.waited);
    EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFirst)), c.proxy);
    // In every case the dotless intranet host goes direct, whether the settings were taken or not.
    EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kLocal)), "direct") << "bypassed";
    EXPECT_EQ(rig.source.asked, std::vector<std::string>{std::string("read ") + kFirstText});
  }
}

// A BeginRefresh for the same first server reuses a pending read that is 10 s old, but not one
// that is 35 s old. A read that Prepare has taken is never reused.
TEST(ProxyPolicy, ReadsAnewOnlyWhenNoFreshRefreshForTheSameServerWaits) {
  TPolicyRig rig;
  rig.policy.BeginRefresh(kFirst);
  rig.clock.now += 10s;
  rig.policy.BeginRefresh(kFirst);  // the press soon after the start: the read stands
  EXPECT_EQ(rig.source.asked.size(), 1u);
  rig.clock.now += 25s;
  rig.policy.BeginRefresh(kFirst);  // 35 s after the read began: too old
  EXPECT_EQ(rig.source.asked.size(), 2u);
  // Starts a new read because the first server has changed.
  rig.policy.BeginRefresh(kFiles);  // another first server
  EXPECT_EQ(rig.source.asked.size(), 3u);
  rig.policy.Prepare(kFiles);
  rig.policy.BeginRefresh(kFiles);  // taken: the next run reads anew
  EXPECT_EQ(rig.source.asked.size(), 4u);
}

// The script's answer for the first server comes with the read. Any other server is asked once,
// and its answer is kept, even when it is "" (direct). A server with no answer at all makes the
// policy stop using the script and use the fixed proxy.
TEST(ProxyPolicy, AsksTheScriptOncePerServerAndNoMoreOnceItWasSilent) {
  TPolicyRig rig;
  rig.source.settings.auto_config_url = L"http://wpad.test/proxy.pac";
  rig.source.settings.proxy = "fixed.test:3128";
  rig.source.answers[kFirstText] = "script.test:8080";
  rig.source.answers[kFilesText] = "";
  rig.policy.BeginRefresh(kFirst);
  rig.policy.Prepare(kFirst);
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFirst)), "script.test:8080") << "the answer read with the settings";
  rig.policy.Prepare(kFiles);
  // The second Prepare of the same server does not ask the source again.
  rig.policy.Prepare(kFiles);
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFiles)), "direct") << "the script said none";
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFilesOther)), "direct") << "the same server, host in other letters";
  EXPECT_EQ(rig.source.asked, (std::vector<std::string>{std::string("read ") + kFirstText,
                                                        std::string("ask ") + kFilesText}));

  // A server the script does not answer for: no answer silences the script
  // for the rest of the settings' life; the fixed proxy serves.
  const TUrlParts silent = SplitUrl("http://silent.test/x");
  // silent.test has no entry in answers, so the source returns no answer at all.
  rig.policy.Prepare(silent);
  rig.policy.Prepare(SplitUrl("http://later.test/y"));
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(silent)), "fixed.test:3128");
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(SplitUrl("http://later.test/y"))), "fixed.test:3128");
  EXPECT_EQ(rig.source.asked.size(), 3u) << "later servers are not asked";
}

// The first rig has no answer for kFirst, so the script goes silent with the read and kFiles is
// never asked. The second rig asks for kFiles, but the 6 s ask is given up at the 5 s bound.
TEST(ProxyPolicy, GivesUpAScriptThatTakesLongerThanFiveSeconds) {
  TPolicyRig rig;
  rig.source.settings.auto_detect = true;
  rig.source.answers[kFilesText] = "slow.test:8080";
  rig.source.ask_takes = 6000ms;
  rig.policy.BeginRefresh(kFirst);
  rig.policy.Prepare(kFirst);  // the first server had no answer with the read: silent
  EXPECT_EQ(rig.source.asked.size(), 1u);

  TPolicyRig slow;
  slow.source.settings.auto_detect = true;
  slow.source.answers[kFirstText] = "";
  slow.source.answers[kFilesText] = "slow.test:8080";
  slow.source.ask_takes = 6000ms;
  slow.policy.BeginRefresh(kFirst);
  slow.policy.Prepare(kFirst);
  slow.policy.Prepare(kFiles);
  EXPECT_EQ(slow.wait.waited, 5000ms);
  EXPECT_EQ(ProxyText(slow.policy.ProxyFor(kFiles)), "direct") << "no answer in time";
  EXPECT_EQ(slow.source.asked.size(), 2u) << "and not asked again at once";
}

// ProxyFor on a server that was not prepared asks the source at once ("ask now") and keeps the
// answer, so the second call does not ask again.
TEST(ProxyPolicy, AsksAServerThatWasNotPreparedAtOnce) {
  TPolicyRig rig;
  rig.source.settings.auto_detect = true;
  rig.source.answers[kFirstText] = "";
  rig.source.answers[kFilesText] = "script.test:8080";
  rig.policy.BeginRefresh(kFirst);
  rig.policy.Prepare(kFirst);
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFiles)), "script.test:8080");
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFiles)), "script.test:8080");
  EXPECT_EQ(rig.source.asked.back(), std::string("ask now ") + kFilesText);
  EXPECT_EQ(rig.source.asked.size(), 2u);
}

// A transfer that starts beside the run asks without waiting: the look-ups
// run on while the wait goes on, and the answer stands once they end or
// their time is up.
TEST(ProxyPolicy, TellsARouteWithoutWaitingOnceItsLookUpsHaveEnded) {
  // Each call is 100 ms after the last. A read of 500 ms is done at call 6, and the script's 300
  // ms ask, begun then, is done at call 9. A 7 s ask is given up at 5 s, which is call 51, and the
  // fixed proxy serves.
  struct Case {
    const char* what;
    bool scripted;
    std::chrono::milliseconds read_takes;
    std::chrono::milliseconds ask_takes;
    int calls_until_known;  // 100 ms of scripted time between calls
    std::string proxy;
  } cases[] = {
      {"fixed proxy, read at once", false, 0ms, 0ms, 1, "fixed.test:3128"},
      {"fixed proxy, read in a second", false, 1000ms, 0ms, 11, "fixed.test:3128"},
      {"a script answering in 300 ms", true, 0ms, 300ms, 4, "script.test:8080"},
      {"a read and a script, in turn", true, 500ms, 300ms, 9, "script.test:8080"},
      {"a script that takes seven seconds: the fixed proxy", true, 0ms, 7000ms, 51, "fixed.test:3128"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TPolicyRig rig;
    if (c.scripted) rig.source.settings.auto_detect = true;
    rig.source.settings.proxy = "fixed.test:3128";
    rig.source.answers[kFirstText] = "";
    rig.source.answers[kFilesText] = "script.test:8080";
    rig.source.read_takes = c.read_takes;
    rig.source.ask_takes = c.ask_takes;
    rig.policy.BeginRefresh(kFirst);
    int calls = 1;
    // Capped at 100 calls so that a route that never becomes known fails the count instead of
    // looping forever.
    while (!rig.policy.RouteKnown("http://files.test/a.dat") && calls < 100) {
      rig.clock.now += 100ms;
      rig.source.Progress();
      ++calls;
    }
    EXPECT_EQ(calls, c.calls_until_known);
    EXPECT_EQ(rig.wait.waited, 0ms) << "never waits";
    EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFiles)), c.proxy);
    // The route is already known here, so Prepare has nothing left to wait for.
    rig.policy.Prepare(kFiles);
    EXPECT_EQ(rig.wait.waited, 0ms);
    // The only ask made is the one RouteKnown began. No "ask now" or later ask is made, so a case
    // without a script asks nothing.
    const size_t asks = c.scripted ? 1 : 0;
    EXPECT_EQ(std::count_if(rig.source.asked.begin(), rig.source.asked.end(),
                            [](const std::string& question) { return question.starts_with("ask"); }),
              asks)
        << "asked once, on a thread of its own";
  }
}

// RouteKnown begins a 2 s ask without waiting. After 1.5 s, Prepare waits only the remaining 500
// ms and takes that same answer.
TEST(ProxyPolicy, WaitsAtPrepareForTheLookUpThatRouteKnownBegan) {
  TPolicyRig rig;
  rig.source.settings.auto_config_url = L"http://wpad.test/proxy.pac";
  rig.source.answers[kFirstText] = "";
  rig.source.answers[kFilesText] = "script.test:8080";
  rig.source.ask_takes = 2000ms;
  rig.policy.BeginRefresh(kFirst);
  rig.policy.Prepare(kFirst);
  EXPECT_FALSE(rig.policy.RouteKnown("http://files.test/a.dat"));
  rig.clock.now += 1500ms;
  rig.source.Progress();
  rig.policy.Prepare(kFiles);
  EXPECT_EQ(rig.wait.waited, 500ms) << "the bound and the answer count from the look-up's start";
  EXPECT_EQ(ProxyText(rig.policy.ProxyFor(kFiles)), "script.test:8080");
  // The host differs from kFiles only in letter case, so the answer kept for kFiles already covers
  // it.
  EXPECT_TRUE(rig.policy.RouteKnown("http://FILES.test/b.dat"));
  EXPECT_EQ(rig.source.asked, (std::vector<std::string>{std::string("read ") + kFirstText,
                                                        std::string("ask ") + kFilesText}));
}

}  // namespace
}  // namespace gs
