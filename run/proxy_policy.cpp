#include "run/proxy_policy.h"

#include "core/text.h"

namespace gs {

TProxyPolicy::TProxyPolicy(TProxySettingsSource& source, const TRunClock& clock, TWorkWait& wait)
    : source_(source), clock_(clock), wait_(wait) {}

std::string TProxyPolicy::ServerKey(const TUrlParts& url) {
  return url.scheme + "://" + LowerCase(url.host) + ":" + url.port;
}

std::string TProxyPolicy::UrlText(const TUrlParts& url) {
  return url.scheme + "://" + url.host + ":" + url.port + url.path;
}

void TProxyPolicy::BeginRefresh(const TUrlParts& first) {
  const TRunClock::TTime now = clock_.Now();
  refresh_taken_ = false;
  if (refresh_ && refresh_key_ == ServerKey(first) && now - refresh_began_ < kRefreshFreshFor) return;
  refresh_ = source_.BeginRead(UrlText(first));
  refresh_key_ = ServerKey(first);
  refresh_began_ = now;
}

void TProxyPolicy::EndRefresh() {
  refresh_taken_ = true;
  answers_.clear();
  script_silent_ = false;
  const std::shared_ptr<TProxyLookup> lookup = std::move(refresh_);
  if (!lookup || !Await(*lookup, refresh_began_)) {
    settings_ = TProxySettings{};
    return;
  }
  settings_ = lookup->settings;
  if (settings_.Scripted()) Remember(refresh_key_, lookup->answer);
}

bool TProxyPolicy::Await(const TProxyLookup& lookup, TRunClock::TTime began) {
  const TRunClock::TTime until = began + kLookupBound;
  return wait_.WaitUntil([&] { return lookup.done.load() || clock_.Now() >= until; }, TOnToldToEnd::GiveUp) &&
         lookup.done.load();
}

void TProxyPolicy::Remember(const std::string& key, const std::optional<std::string>& answer) {
  answers_[key] = answer;
  if (!answer) script_silent_ = true;
}

void TProxyPolicy::Prepare(const TUrlParts& url) {
  if (!refresh_taken_) EndRefresh();
  if (!settings_.Scripted() || script_silent_ || answers_.contains(ServerKey(url))) return;
  const TRunClock::TTime began = clock_.Now();
  const std::shared_ptr<TProxyLookup> lookup = source_.BeginAsk(settings_, UrlText(url));
  const bool answered = lookup && Await(*lookup, began);
  Remember(ServerKey(url), answered ? lookup->answer : std::nullopt);
}

std::optional<TProxyServer> TProxyPolicy::ProxyFor(const TUrlParts& url) {
  if (settings_.Scripted()) {
    const std::string key = ServerKey(url);
    if (!answers_.contains(key) && !script_silent_) Remember(key, source_.AskNow(settings_, UrlText(url)));
    // A script's answer decides; without one the fixed proxy, if any, does.
    const auto answer = answers_.find(key);
    if (answer != answers_.end() && answer->second) return ProxyForScheme(*answer->second, url.scheme);
  }
  if (settings_.proxy.empty() || BypassesProxy(settings_.bypass, url)) return std::nullopt;
  return ProxyForScheme(settings_.proxy, url.scheme);
}

}  // namespace gs
