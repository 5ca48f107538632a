// Where the system's proxy settings come from: what they say and what their
// auto-config script or auto-detection answers for a URL, looked up beside
// the caller, which decides when to ask and how long to wait
// (run/proxy_policy.h). On Windows, WinHTTP on threads of its own.
#pragma once

#include <atomic>
#include <memory>
#include <optional>
#include <string>

namespace gs {

// What the system's proxy settings say.
struct TProxySettings {
  bool auto_detect = false;
  std::wstring auto_config_url;
  std::string proxy;   // the fixed proxy list
  std::string bypass;  // its bypass list

  // An auto-config script or auto-detection decides the proxy of each URL.
  bool Scripted() const { return auto_detect || !auto_config_url.empty(); }
};

// One look-up that runs beside the run: done once its results stand; the
// run may give up waiting and leave it to finish alone.
struct TProxyLookup {
  std::atomic<bool> done{false};
  // Of a read of the settings: what they say.
  TProxySettings settings;
  // The script's or detection's proxy list for the URL asked ("" for none);
  // nullopt when it gave no answer.
  std::optional<std::string> answer;
};

class TProxySettingsSource {
 public:
  virtual ~TProxySettingsSource() = default;
  // Starts reading the settings and, when they are scripted, the script's
  // answer for first_url. nullptr when no look-up could start.
  virtual std::shared_ptr<TProxyLookup> BeginRead(const std::string& first_url) = 0;
  // Starts asking the script or detection of settings for url's proxy list.
  // nullptr when no look-up could start.
  virtual std::shared_ptr<TProxyLookup> BeginAsk(const TProxySettings& settings, const std::string& url) = 0;
  // Asks at once on the caller's thread, bounded by the source's own
  // time-out.
  virtual std::optional<std::string> AskNow(const TProxySettings& settings, const std::string& url) = 0;
};

}  // namespace gs
