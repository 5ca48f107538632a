// Which proxy a URL goes through: the proxy and bypass lists of the
// system's settings.
#include "httpcli/proxy_rules.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

// Each case gives a proxy list, a scheme and the proxy expected, with nullopt for no usable entry.
// An entry written "scheme=" serves only that scheme and wins over a bare entry, which serves
// every scheme. Entries may be split by semicolons or blanks. A missing port becomes 80, and a URL
// form keeps only its host and port. A port above 65535, an empty host or an empty list gives
// nothing. The scheme's own entry with host "[]" is passed over, so the bare entry after it serves
// instead.
TEST(ProxyForScheme, TakesTheSchemesEntryElseOneForEveryScheme) {
  struct Case {
    const char* list;
    const char* scheme;
    std::optional<TProxyServer> proxy;
  } cases[] = {
      {"proxy.test:3128", "http", TProxyServer{"proxy.test", 3128}},
      {"proxy.test:3128", "https", TProxyServer{"proxy.test", 3128}},
      {"proxy.test", "http", TProxyServer{"proxy.test", 80}},
      {"http://proxy.test:8080/", "http", TProxyServer{"proxy.test", 8080}},
      {"http=web.test:80;https=secure.test:443", "https", TProxyServer{"secure.test", 443}},
      {"http=web.test:80 https=secure.test:443", "http", TProxyServer{"web.test", 80}},
      {"ftp=ftp.test:21", "http", std::nullopt},
      {"any.test:1;https=secure.test:443", "https", TProxyServer{"secure.test", 443}},
      {"[::1]:3128", "http", TProxyServer{"[::1]", 3128}},
      {"proxy.test:99999", "http", std::nullopt},
      {"[]:3128", "http", std::nullopt},
      {"http=[]:3128;any.test:1", "http", TProxyServer{"any.test", 1}},
      {":3128", "http", std::nullopt},
      {"", "http", std::nullopt},
      {" ; ", "http", std::nullopt},
  };
  // The streamed list and scheme name the failing case in the test output.
  for (const Case& c : cases) EXPECT_EQ(ProxyForScheme(c.list, c.scheme), c.proxy) << c.list << " for " << c.scheme;
}

// "<local>" matches "gameserver" but neither a dotted name nor "[::1]". "*" patterns match without
// regard to letter case, and "*.example.com" needs a label before its dot, so the bare domain
// fails. A pattern with a port needs that port, and one with a scheme needs that scheme. The last
// two cases put twelve stars against a 24-letter host: a final "x" cannot match, while a final "a"
// can.
TEST(BypassesProxy, MatchesHostPatternsPortsAndLocalNames) {
  struct Case {
    const char* list;
    const char* url;
    bool bypass;
  } cases[] = {
      {"<local>", "http://gameserver/a", true},
      {"<local>", "http://update.example.com/a", false},
      {"<local>", "http://[::1]/a", false},
      {"*.example.com", "http://update.example.com/a", true},
      {"*.example.com", "http://example.com/a", false},
      {"*.EXAMPLE.com", "http://cdn.Example.COM/a", true},
      {"127.0.0.1", "http://127.0.0.1:8080/a", true},
      {"127.0.0.*", "http://127.0.0.9/a", true},
      {"update.test:8080", "http://update.test:8080/a", true},
      {"update.test:8080", "http://update.test/a", false},
      {"https://update.test", "http://update.test/a", false},
      {"https://update.test", "https://update.test/a", true},
      {"a.test; b.test\t*.c.test", "http://x.c.test/a", true},
      {"[::1]", "http://[::1]:8080/a", true},
      {"", "http://update.test/a", false},
      {"************x", "http://aaaaaaaaaaaaaaaaaaaaaaaa/a", false},
      {"************a", "http://aaaaaaaaaaaaaaaaaaaaaaaa/a", true},
  };
  for (const Case& c : cases) EXPECT_EQ(BypassesProxy(c.list, SplitUrl(c.url)), c.bypass) << c.list << " / " << c.url;
}

}  // namespace
}  // namespace gs
