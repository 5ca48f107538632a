// Which proxy a URL goes through, by the rules of the system's proxy
// settings (the proxy list and bypass list of WinHTTP and Internet Options):
// portable, so that the decisions are the same everywhere and tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "httpcli/url_parts.h"

namespace gs {

struct TProxyServer {
  std::string host;  // a name or an address; an IPv6 literal with its brackets
  uint16_t port = 80;

  // "host:port", as labels name it.
  std::string Text() const { return host + ":" + std::to_string(port); }
  bool operator==(const TProxyServer&) const = default;
};

// The proxy of a proxy list for a scheme. Entries are separated by ";" or
// blanks; each is "[<scheme>=][http://]<host>[:<port>]" (port 80 when none),
// an entry without "<scheme>=" serving every scheme; the first that fits
// wins. nullopt when none fits or the list is empty.
std::optional<TProxyServer> ProxyForScheme(std::string_view proxy_list, std::string_view scheme);

// True when the URL's host is on the bypass list and so is fetched
// directly. Entries are separated by ";" or blanks; each is a host pattern
// in which "*" stands for any run of characters, optionally with a scheme
// ("http://") in front and a port after; "<local>" stands for every host
// name without a dot. Letter case is ignored.
bool BypassesProxy(std::string_view bypass_list, const TUrlParts& url);

}  // namespace gs
