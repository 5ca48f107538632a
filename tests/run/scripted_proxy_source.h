// A source of proxy settings whose look-ups finish after scripted delays on
// a scripted clock, for the tests of the proxy policy and of the transfers
// that go by its routes.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "httpcli/proxy_settings_source.h"
#include "tests/run/scripted_clock.h"

namespace gs::test {

// Look-ups that finish after their scripted delays, as the scripted time
// passes; every question lands in asked.
class TScriptedSource : public TProxySettingsSource {
 public:
  explicit TScriptedSource(TScriptedClock& clock) : clock_(clock) {}

  TProxySettings settings;
  // Each server's answer ("" for none), by URL; a URL not here gets none.
  std::map<std::string, std::string> answers;
  std::chrono::milliseconds read_takes{0};
  std::chrono::milliseconds ask_takes{0};
  std::vector<std::string> asked;  // "read <url>", "ask <url>", "ask now <url>"

  std::shared_ptr<TProxyLookup> BeginRead(const std::string& first_url) override {
    asked.push_back("read " + first_url);
    auto lookup = std::make_shared<TProxyLookup>();
    lookup->settings = settings;
    if (settings.Scripted()) lookup->answer = AnswerFor(first_url);
    Pending(lookup, read_takes);
    return lookup;
  }
  std::shared_ptr<TProxyLookup> BeginAsk(const TProxySettings&, const std::string& url) override {
    asked.push_back("ask " + url);
    auto lookup = std::make_shared<TProxyLookup>();
    lookup->answer = AnswerFor(url);
    Pending(lookup, ask_takes);
    return lookup;
  }
  std::optional<std::string> AskNow(const TProxySettings&, const std::string& url) override {
    asked.push_back("ask now " + url);
    return AnswerFor(url);
  }

  // Marks done what has finished by now.
  void Progress() {
    for (auto& [lookup, until] : pending_) {
      if (clock_.now >= until) lookup->done = true;
    }
  }

 private:
  std::optional<std::string> AnswerFor(const std::string& url) const {
    const auto answer = answers.find(url);
    if (answer == answers.end()) return std::nullopt;
    return answer->second;
  }
  void Pending(const std::shared_ptr<TProxyLookup>& lookup, std::chrono::milliseconds takes) {
    pending_.push_back({lookup, clock_.now + takes});
    Progress();
  }

  TScriptedClock& clock_;
  std::vector<std::pair<std::shared_ptr<TProxyLookup>, TRunClock::TTime>> pending_;
};

}  // namespace gs::test
