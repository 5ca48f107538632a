/*
 * Decides each transfer's proxy. BeginRefresh starts reading the settings for the first server.
 * EndRefresh, or the first Prepare or RouteKnown, takes them and forgets the answers kept for each
 * server. Prepare waits and RouteKnown polls while the script or detection is asked once per
 * server. ProxyFor then reads the remembered answer and asks on the spot only for servers not yet
 * seen.
 */
#include "run/proxy_policy.h"

#include "core/text.h"

namespace gs {

TProxyPolicy::TProxyPolicy(TProxySettingsSource& source, const TRunClock& clock, TWorkWait& wait)
    : source_(source), clock_(clock), wait_(wait) {}

// The key is the scheme, the lower-cased host and the port, with no path. For example,
// "Example.com" and "example.com" with the same scheme and port share one key and one remembered
// answer.
std::string TProxyPolicy::ServerKey(const TUrlParts& url) {
  return url.scheme + "://" + LowerCase(url.host) + ":" + url.port;
}

// Keeps the host's case and adds the path; this is the text handed to the source.
std::string TProxyPolicy::UrlText(const TUrlParts& url) {
  return url.scheme + "://" + url.host + ":" + url.port + url.path;
}

void TProxyPolicy::BeginRefresh(const TUrlParts& first) {
  const TRunClock::TTime now = clock_.Now();
  refresh_taken_ = false;
  // refresh_ is empty once taken, so a new read starts after every take. A pending read for
  // another server, or one begun 30 s or more ago, is replaced too.
  if (refresh_ && refresh_key_ == ServerKey(first) && now - refresh_began_ < kRefreshFreshFor) return;
  refresh_ = source_.BeginRead(UrlText(first));
  refresh_key_ = ServerKey(first);
  refresh_began_ = now;
}

void TProxyPolicy::EndRefresh() {
  // When no refresh is under way, it counts as not done, and the settings fall back to default
  // ones.
  const bool done = refresh_ && Await(*refresh_, refresh_began_);
  TakeRefresh(done);
}

void TProxyPolicy::TakeRefresh(bool done) {
  refresh_taken_ = true;
  answers_.clear();
  asking_.clear();
  script_silent_ = false;
  // Moving out leaves refresh_ empty, which BeginRefresh and EndRefresh read as no refresh.
  const std::shared_ptr<TProxyLookup> lookup = std::move(refresh_);
  if (!done) {
    settings_ = TProxySettings{};
    return;
  }
  settings_ = lookup->settings;
  // The refresh already asked about its first server, so that answer is kept; a missing one
  // silences the script.
  if (settings_.Scripted()) Remember(refresh_key_, lookup->answer);
}

bool TProxyPolicy::Await(const TProxyLookup& lookup, TRunClock::TTime began) {
  // The bound counts from when the look-up began, not from now: a look-up begun 3 s ago is waited
  // for at most 2 s more.
  const TRunClock::TTime until = began + kLookupBound;
  return wait_.WaitUntil([&] { return lookup.done.load() || clock_.Now() >= until; }, TOnToldToEnd::GiveUp) &&
         lookup.done.load();
}

void TProxyPolicy::Remember(const std::string& key, const std::optional<std::string>& answer) {
  answers_[key] = answer;
  if (!answer) script_silent_ = true;
}

bool TProxyPolicy::MustAsk(const std::string& key) const {
  return settings_.Scripted() && !script_silent_ && !answers_.contains(key);
}

void TProxyPolicy::Prepare(const TUrlParts& url) {
  if (!refresh_taken_) EndRefresh();
  const std::string key = ServerKey(url);
  if (!MustAsk(key)) return;
  auto asking = asking_.find(key);
  if (asking == asking_.end()) {
    // A look-up that RouteKnown began is reused with its start time rather than begun again.
    asking = asking_.emplace(key, TAsking{source_.BeginAsk(settings_, UrlText(url)), clock_.Now()}).first;
  }
  const TAsking ask = asking->second;
  // The entry is erased before waiting, so whatever the wait gives, the server is remembered
  // afterwards.
  asking_.erase(asking);
  // A null look-up from BeginAsk counts as no answer and silences the script.
  const bool answered = ask.lookup && Await(*ask.lookup, ask.began);
  Remember(key, answered ? ask.lookup->answer : std::nullopt);
}

bool TProxyPolicy::RouteKnown(const std::string& url_text) {
  const TRunClock::TTime now = clock_.Now();
  if (!refresh_taken_) {
    const bool done = refresh_ && refresh_->done.load();
    // While the refresh runs within its bound, the route is not known. Past the bound, the refresh
    // is taken as not done.
    if (refresh_ && !done && now < refresh_began_ + kLookupBound) return false;
    TakeRefresh(done);
  }
  const TUrlParts url = SplitUrl(url_text);
  const std::string key = ServerKey(url);
  if (!MustAsk(key)) return true;
  const auto asking = asking_.find(key);
  if (asking == asking_.end()) {
    std::shared_ptr<TProxyLookup> lookup = source_.BeginAsk(settings_, UrlText(url));
    // When no look-up could start, the server is remembered as having no answer, so ProxyFor goes
    // on without asking.
    if (!lookup) {
      Remember(key, std::nullopt);
      return true;
    }
    asking_.emplace(key, TAsking{std::move(lookup), now});
    return false;
  }
  const TAsking& ask = asking->second;
  const bool done = ask.lookup->done.load();
  // The look-up is polled, not waited for; running out of time counts as no answer.
  if (!done && now < ask.began + kLookupBound) return false;
  Remember(key, done ? ask.lookup->answer : std::nullopt);
  asking_.erase(asking);
  return true;
}

std::optional<TProxyServer> TProxyPolicy::ProxyFor(const TUrlParts& url) {
  if (settings_.Scripted()) {
    const std::string key = ServerKey(url);
    // This call blocks on the caller's thread, and it is skipped once the script has been silent.
    if (!answers_.contains(key) && !script_silent_) Remember(key, source_.AskNow(settings_, UrlText(url)));
    // A script's answer decides; without one the fixed proxy, if any, does.
    const auto answer = answers_.find(key);
    if (answer != answers_.end() && answer->second) return ProxyForScheme(*answer->second, url.scheme);
  }
  // This line is reached when the settings are not scripted or the script gave no proxy list.
  if (settings_.proxy.empty() || BypassesProxy(settings_.bypass, url)) return std::nullopt;
  return ProxyForScheme(settings_.proxy, url.scheme);
}

}  // namespace gs
