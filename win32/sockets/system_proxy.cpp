#include "win32/sockets/system_proxy.h"

#include <windows.h>
#include <winhttp.h>

#include <system_error>
#include <thread>

#include "core/text.h"

namespace gs {
namespace {

// WinHTTP's own time-out of each step of a script's look-up; the run waits
// no longer than its own bound in any case.
constexpr DWORD kAskTimeoutMs = 5000;

std::string Ascii(const wchar_t* text) { return text ? WideToUtf8(text) : std::string(); }

// The proxy list that the script or detection gives url; "" for none,
// nullopt when it gives no answer.
std::optional<std::string> ScriptAnswer(const TProxySettings& settings, const std::string& url) {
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

// The settings; none (direct connections) when they cannot be read.
TProxySettings ReadSettings() {
  TProxySettings settings;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config = {};
  if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) return settings;
  settings.auto_detect = config.fAutoDetect != FALSE;
  if (config.lpszAutoConfigUrl) settings.auto_config_url = config.lpszAutoConfigUrl;
  settings.proxy = Ascii(config.lpszProxy);
  settings.bypass = Ascii(config.lpszProxyBypass);
  for (LPWSTR text : {config.lpszAutoConfigUrl, config.lpszProxy, config.lpszProxyBypass}) {
    if (text) GlobalFree(text);
  }
  return settings;
}

// Starts job on a thread of its own; nullptr when no thread could start.
template <typename Job>
std::shared_ptr<TProxyLookup> StartAside(const std::function<void()>& wake, Job job) {
  auto lookup = std::make_shared<TProxyLookup>();
  try {
    std::thread([lookup, job, wake] {
      job(*lookup);
      lookup->done = true;
      if (wake) wake();
    }).detach();
  } catch (const std::system_error&) {
    return nullptr;
  }
  return lookup;
}

}  // namespace

std::shared_ptr<TProxyLookup> TSystemProxySource::BeginRead(const std::string& first_url) {
  return StartAside(wake_, [first_url](TProxyLookup& lookup) {
    lookup.settings = ReadSettings();
    if (lookup.settings.Scripted()) lookup.answer = ScriptAnswer(lookup.settings, first_url);
  });
}

std::shared_ptr<TProxyLookup> TSystemProxySource::BeginAsk(const TProxySettings& settings, const std::string& url) {
  return StartAside(wake_, [settings, url](TProxyLookup& lookup) { lookup.answer = ScriptAnswer(settings, url); });
}

std::optional<std::string> TSystemProxySource::AskNow(const TProxySettings& settings, const std::string& url) {
  return ScriptAnswer(settings, url);
}

}  // namespace gs
