// The proxy that Windows is set to use for the current user (Internet
// Options: a fixed proxy with its bypass list, an auto-config script, or
// auto-detection), asked through WinHTTP, and the proxy it gives each URL.
// The rules of the proxy and bypass lists are httpcli/proxy_rules.h's.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "httpcli/proxy_rules.h"
#include "httpcli/url_parts.h"

namespace gs {

class TSystemProxy {
 public:
  // How the caller waits, its window live, until done() or the time is up;
  // false when it gave up.
  using TWait = std::function<bool(const std::function<bool()>& done)>;

  // wake: called on the thread that worked something out once it is done,
  // so that the wait notices at once.
  explicit TSystemProxy(std::function<void()> wake);
  ~TSystemProxy();
  TSystemProxy(const TSystemProxy&) = delete;
  TSystemProxy& operator=(const TSystemProxy&) = delete;

  // A refresh begun this long ago and not yet taken still stands for the
  // settings of now.
  static constexpr std::chrono::seconds kRefreshFreshFor{30};

  // Starts reading the settings anew on a thread of their own, with the
  // proxy of the first server the run will fetch from when a script or
  // detection decides it, so that the run's first transfer seldom waits.
  // Does nothing while a refresh for that server, begun within
  // kRefreshFreshFor, waits to be taken.
  void BeginRefresh(const TUrlParts& first);
  // Takes what BeginRefresh started, waiting for it at most a few seconds
  // from its start (settings that take longer count as none), and forgets
  // what the old settings gave.
  void EndRefresh(const TWait& wait);
  // Works out, off the window's thread, the proxy of url's server when an
  // auto-config script or auto-detection decides it, so that ProxyFor
  // answers at once.
  void Prepare(const TUrlParts& url, const TWait& wait);
  // The proxy for url; nullopt to connect directly. A server that Prepare
  // has not seen is worked out here, bounded in time.
  std::optional<TProxyServer> ProxyFor(const TUrlParts& url);

 public:
  // What the settings say, and what a thread works out; inside only.
  struct TSettings;
  struct TWork;

 private:
  static std::string ServerKey(const TUrlParts& url);
  // Keeps what the script or detection said for a server; no answer
  // silences them for the rest of the settings' life.
  void Remember(const std::string& key, const std::optional<std::string>& answer);

  std::function<void()> wake_;
  std::shared_ptr<const TSettings> settings_;
  // The refresh under way, its first server and when it began.
  std::shared_ptr<TWork> refresh_;
  std::string refresh_key_;
  std::chrono::steady_clock::time_point refresh_began_;
  // What the script or detection said for each server (scheme, host and
  // port): its proxy list, "" for none, or no entry when it gave no answer.
  std::map<std::string, std::optional<std::string>> answers_;
  // The script or detection gave no answer once: it is not asked again
  // within the same settings (a network without auto-detection would make
  // every server wait for it).
  bool script_silent_ = false;
};

}  // namespace gs
