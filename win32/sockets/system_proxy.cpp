#include "win32/sockets/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "core/text.h"

namespace gs {
namespace {

// Settings and script answers that take longer than this count as none.
constexpr DWORD kAskTimeoutMs = 5000;

std::string Ascii(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

std::string UrlText(const TUrlParts& url) {
  return url.scheme + "://" + url.host + ":" + url.port + url.path;
}

}  // namespace

struct TSystemProxy::TSettings {
  bool auto_detect = false;
  std::wstring auto_config_url;
  std::string proxy;   // the fixed proxy list
  std::string bypass;  // its bypass list

  bool Scripted() const { return auto_detect || !auto_config_url.empty(); }
};

// What a thread works out, shared with the window's thread, which may give
// up waiting and leave the thread to finish alone.
struct TSystemProxy::TWork {
  std::atomic<bool> done{false};
  std::shared_ptr<TSettings> settings;
  std::optional<std::string> answer;
};

namespace {

// The proxy list that the script or detection gives url; "" for none,
// nullopt when it gives no answer.
std::optional<std::string> ScriptAnswer(const TSystemProxy::TSettings& settings, const std::string& url) {
  HINTERNET session = WinHttpOpen(L"game starter", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                                  WINHTTP_NO_PROXY_BYPASS, 0);
  if (!session) return std::nullopt;
  WinHttpSetTimeouts(session, kAskTimeoutMs, kAskTimeoutMs, kAskTimeoutMs, kAskTimeoutMs);
  WINHTTP_AUTOPROXY_OPTIONS options = {};
  if (settings.auto_detect) {
    options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
    options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
  }
  if (!settings.auto_config_url.empty()) {
    options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
    options.lpszAutoConfigUrl = settings.auto_config_url.c_str();
  }
  options.fAutoLogonIfChallenged = FALSE;
  WINHTTP_PROXY_INFO info = {};
  std::optional<std::string> answer;
  if (WinHttpGetProxyForUrl(session, Latin1ToWide(url).c_str(), &options, &info)) {
    answer = info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? Ascii(info.lpszProxy) : std::string();
    if (info.lpszProxy) GlobalFree(info.lpszProxy);
    if (info.lpszProxyBypass) GlobalFree(info.lpszProxyBypass);
  }
  WinHttpCloseHandle(session);
  return answer;
}

std::shared_ptr<TSystemProxy::TSettings> ReadSettings() {
  auto settings = std::make_shared<TSystemProxy::TSettings>();
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  settings->auto_detect = config.fAutoDetect != FALSE;
  if (config.lpszAutoConfigUrl) settings->auto_config_url = config.lpszAutoConfigUrl;
  settings->proxy = Ascii(config.lpszProxy);
  settings->bypass = Ascii(config.lpszProxyBypass);
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text) GlobalFree(text);
  }
  return settings;
}

// Starts job on a thread of its own; false when no thread could start.
template <typename Job>
bool StartAside(const std::shared_ptr<TSystemProxy::TWork>& work, const std::function<void()>& wake, Job job) {
  try {
    std::thread([work, job, wake] {
      job(*work);
      work->done = true;
      if (wake) wake();
    }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

// Waits for a job started at began, until the time is up; false when the
// wait gave up (the thread then finishes alone, its work thrown away).
bool AwaitAside(const TSystemProxy::TWork& work, const TSystemProxy::TWait& wait,
                std::chrono::steady_clock::time_point began) {
  const auto until = began + std::chrono::milliseconds(kAskTimeoutMs);
  return wait([&] { return work.done.load() || std::chrono::steady_clock::now() >= until; }) && work.done;
}

}  // namespace

TSystemProxy::TSystemProxy(std::function<void()> wake)
    : wake_(std::move(wake)), settings_(std::make_shared<TSettings>()) {}

TSystemProxy::~TSystemProxy() = default;

void TSystemProxy::BeginRefresh(const TUrlParts& first) {
  const auto now = std::chrono::steady_clock::now();
  if (refresh_ && refresh_key_ == ServerKey(first) && now - refresh_began_ < kRefreshFreshFor) return;
  auto work = std::make_shared<TWork>();
  const std::string text = UrlText(first);
  refresh_key_ = ServerKey(first);
  refresh_began_ = now;
  refresh_ = StartAside(work, wake_, [text](TWork& aside) {
    aside.settings = ReadSettings();
    if (aside.settings->Scripted()) aside.answer = ScriptAnswer(*aside.settings, text);
  }) ? work : nullptr;
}

void TSystemProxy::EndRefresh(const TWait& wait) {
  answers_.clear();
  script_silent_ = false;
  const std::shared_ptr<TWork> work = std::move(refresh_);
  if (!work || !AwaitAside(*work, wait, refresh_began_) || !work->settings) {
    settings_ = std::make_shared<TSettings>();
    return;
  }
  settings_ = work->settings;
  if (settings_->Scripted()) Remember(refresh_key_, work->answer);
}

void TSystemProxy::Remember(const std::string& key, const std::optional<std::string>& answer) {
  answers_[key] = answer;
  if (!answer) script_silent_ = true;
}

std::string TSystemProxy::ServerKey(const TUrlParts& url) { return url.scheme + "://" + LowerCase(url.host) + ":" + url.port; }

void TSystemProxy::Prepare(const TUrlParts& url, const TWait& wait) {
  if (!settings_->Scripted() || script_silent_ || answers_.contains(ServerKey(url))) return;
  auto work = std::make_shared<TWork>();
  const std::shared_ptr<const TSettings> settings = settings_;
  const std::string text = UrlText(url);
  const bool asked = StartAside(work, wake_, [settings, text](TWork& aside) {
    aside.answer = ScriptAnswer(*settings, text);
  }) && AwaitAside(*work, wait, std::chrono::steady_clock::now());
  Remember(ServerKey(url), asked ? work->answer : std::nullopt);
}

std::optional<TProxyServer> TSystemProxy::ProxyFor(const TUrlParts& url) {
  if (settings_->Scripted()) {
    const std::string key = ServerKey(url);
    if (!answers_.contains(key) && !script_silent_) Remember(key, ScriptAnswer(*settings_, UrlText(url)));
    // A script's answer decides; without one the fixed proxy, if any, does.
    const auto answer = answers_.find(key);
    if (answer != answers_.end() && answer->second) return ProxyForScheme(*answer->second, url.scheme);
  }
  if (settings_->proxy.empty() || BypassesProxy(settings_->bypass, url)) return std::nullopt;
  return ProxyForScheme(settings_->proxy, url.scheme);
}

}  // namespace gs
