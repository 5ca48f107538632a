/*
 * Decides from the system's proxy and bypass lists, both cut into entries at ";" and blanks. A
 * proxy entry is read as a URL authority into host and port. A bypass entry is matched as a host
 * pattern against the URL's host, or against its host and port when the entry names a port.
 */
#include "httpcli/proxy_rules.h"

#include <vector>

#include "core/text.h"
#include "httpcli/host_address.h"
#include "httpcli/host_pattern.h"

namespace gs {
namespace {

std::vector<std::string_view> Entries(std::string_view list) {
  std::vector<std::string_view> entries;
  size_t at = 0;
  while (at < list.size()) {
    // With no separator left, end is the list's size and at passes it, which ends the loop; runs
    // of separators give empty pieces, which are dropped.
    const size_t end = std::min(list.find_first_of("; \t\r\n", at), list.size());
    if (end > at) entries.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return entries;
}

std::optional<TProxyServer> ServerOf(std::string_view entry) {
  if (const size_t scheme_end = entry.find("://"); scheme_end != std::string_view::npos) {
    entry.remove_prefix(scheme_end + 3);
  }
  while (!entry.empty() && entry.back() == '/') entry.remove_suffix(1);
  // Split like a URL's authority, so that "[::1]:3128" works too.
  const TUrlParts parts = SplitUrl("http://" + std::string(entry));
  if (!HostCanBeLookedUp(parts.host)) return std::nullopt;
  const auto port = PortNumber(parts.port);
  if (!port) return std::nullopt;
  return TProxyServer{parts.host, *port};
}

bool Matches(std::string_view pattern, std::string_view text) { return MatchHostPattern(pattern, text).matches; }

bool EntryBypasses(std::string_view entry, const TUrlParts& url) {
  // "<local>" matches only hosts with neither a dot nor a colon, so no dotted name, IPv4 address
  // or IPv6 address.
  if (EqualsIgnoringAsciiCase(entry, "<local>")) return url.host.find('.') == std::string::npos &&
                                                        url.host.find(':') == std::string::npos;
  if (const size_t scheme_end = entry.find("://"); scheme_end != std::string_view::npos) {
    if (!EqualsIgnoringAsciiCase(entry.substr(0, scheme_end), url.scheme)) return false;
    entry.remove_prefix(scheme_end + 3);
  }
  // A pattern with a port names "host:port"; one without, the host alone.
  // (The colons of a bare IPv6 address are no port's.)
  const size_t colon = entry.rfind(':');
  const size_t bracket = entry.rfind(']');
  // "[::1]:3128" has its last colon after "]" and "intranet:8080" has one colon, so both name a
  // port; "::1" has several colons and no bracket, so it names none.
  const bool has_port = colon != std::string_view::npos &&
                        (bracket == std::string_view::npos ? entry.find(':') == colon : colon > bracket);
  if (has_port) return Matches(entry, url.host + ":" + url.port);
  return Matches(entry, url.host);
}

}  // namespace

std::optional<TProxyServer> ProxyForScheme(std::string_view proxy_list, std::string_view scheme) {
  std::optional<TProxyServer> any_scheme;
  for (std::string_view entry : Entries(proxy_list)) {
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      // A scheme-free entry that does not parse leaves any_scheme empty, so a later one may still
      // fill it.
      if (!any_scheme) any_scheme = ServerOf(entry);
      continue;
    }
    if (EqualsIgnoringAsciiCase(entry.substr(0, equals), scheme)) {
      if (auto server = ServerOf(entry.substr(equals + 1))) return server;
    }
  }
  return any_scheme;
}

bool BypassesProxy(std::string_view bypass_list, const TUrlParts& url) {
  for (std::string_view entry : Entries(bypass_list)) {
    if (EntryBypasses(entry, url)) return true;
  }
  return false;
}

}  // namespace gs
