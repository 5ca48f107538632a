// Which proxy the run's transfers go through, as Windows is set for the
// current user (a fixed proxy with its bypass list, an auto-config script,
// or auto-detection): when the settings are read, how long a run waits for
// them and for a script's answer, and what is remembered for each server.
// The settings and the script's answers come from a narrow source, which on
// Windows asks WinHTTP on threads of its own (httpcli/proxy_settings_source.h);
// the rules of the proxy and bypass lists are httpcli/proxy_rules.h's.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "digest/work_wait.h"
#include "httpcli/proxy_rules.h"
#include "httpcli/proxy_settings_source.h"
#include "httpcli/url_parts.h"
#include "run/run_clock.h"
#include "run/transfer_routes.h"

namespace gs {

class TProxyPolicy : public TTransferRoutes {
 public:
  // A refresh begun this long ago and not yet taken still stands for the
  // settings of now.
  static constexpr std::chrono::seconds kRefreshFreshFor{30};
  // Settings and script answers that take longer than this from the start of
  // their look-up count as none.
  static constexpr std::chrono::seconds kLookupBound{5};

  // wait: the one wait of the run, its window live; a look-up wakes it.
  TProxyPolicy(TProxySettingsSource& source, const TRunClock& clock, TWorkWait& wait);

  // Starts reading the settings anew, with the proxy of the first server the
  // run will fetch from when a script or detection decides it, so that the
  // run's first transfer seldom waits. Does nothing while a refresh for that
  // server, begun within kRefreshFreshFor, waits to be taken.
  void BeginRefresh(const TUrlParts& first);
  // Takes what BeginRefresh started, waiting for it at most kLookupBound
  // from its start (settings that take longer, or a wait given up, count as
  // none: direct connections), and forgets what the old settings gave.
  void EndRefresh();
  // Before each transfer: takes the refresh begun for the run at its first
  // transfer (EndRefresh), then works out the proxy of url's server beside
  // the run when a script or detection decides it, waiting at most
  // kLookupBound, so that ProxyFor answers at once. A server is asked once
  // within the same settings (a look-up that RouteKnown began is waited for,
  // not begun again), and once a script gave no answer no server is asked
  // again.
  void Prepare(const TUrlParts& url);
  // Prepare without waiting, for a transfer that is to start beside the
  // run: true once ProxyFor answers url's server at once; otherwise begins
  // what is missing (the refresh is taken once it is done or out of time,
  // the server is asked once) and a later call, at a pass of the run's
  // wait, which each look-up's end wakes, tells. Never waits itself, so it
  // may be asked from within a wait.
  bool RouteKnown(const std::string& url) override;
  // The proxy for url; nullopt to connect directly. A server that Prepare
  // has not seen is asked here, on the caller's thread.
  std::optional<TProxyServer> ProxyFor(const TUrlParts& url);

 private:
  static std::string ServerKey(const TUrlParts& url);
  static std::string UrlText(const TUrlParts& url);
  // Waits for a look-up begun at began, until kLookupBound from then; false
  // when it is not done (the wait gave up or the time is up).
  bool Await(const TProxyLookup& lookup, TRunClock::TTime began);
  // Puts the settings of the refresh in place once it has ended (done: with
  // its results).
  void TakeRefresh(bool done);
  // The server must yet be asked: the settings are scripted, the script has
  // not been silent and has no answer for it.
  bool MustAsk(const std::string& key) const;
  // Keeps what the script or detection said for a server; no answer
  // silences them for the rest of the settings' life.
  void Remember(const std::string& key, const std::optional<std::string>& answer);

  TProxySettingsSource& source_;
  const TRunClock& clock_;
  TWorkWait& wait_;
  TProxySettings settings_;
  // The refresh under way, its first server and when it began.
  std::shared_ptr<TProxyLookup> refresh_;
  std::string refresh_key_;
  bool refresh_taken_ = true;
  TRunClock::TTime refresh_began_{};
  // What the script or detection said for each server (scheme, host and
  // port): its proxy list, "" for none, or nullopt when it gave no answer.
  std::map<std::string, std::optional<std::string>> answers_;
  // The script or detection gave no answer once: it is not asked again
  // within the same settings (a network without auto-detection would make
  // every server wait for it).
  bool script_silent_ = false;
  // The servers being asked beside the run, and when each look-up began.
  struct TAsking {
    std::shared_ptr<TProxyLookup> lookup;
    TRunClock::TTime began{};
  };
  std::map<std::string, TAsking> asking_;
};

}  // namespace gs
