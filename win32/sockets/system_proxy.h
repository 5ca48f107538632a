// The proxy settings that Windows has for the current user (Internet
// Options), and the answers of their auto-config script or auto-detection,
// asked through WinHTTP on threads of their own. When they are read and how
// long anyone waits for them is run/proxy_policy.h's to decide.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "httpcli/proxy_settings_source.h"

namespace gs {

class TSystemProxySource : public TProxySettingsSource {
 public:
  // wake: called on the thread that looked something up once it is done,
  // so that the waiting run notices at once.
  explicit TSystemProxySource(std::function<void()> wake) : wake_(std::move(wake)) {}

  std::shared_ptr<TProxyLookup> BeginRead(const std::string& first_url) override;
  std::shared_ptr<TProxyLookup> BeginAsk(const TProxySettings& settings, const std::string& url) override;
  std::optional<std::string> AskNow(const TProxySettings& settings, const std::string& url) override;

 private:
  std::function<void()> wake_;
};

}  // namespace gs
