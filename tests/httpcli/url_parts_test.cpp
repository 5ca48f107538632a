/*
 * Checks the URL helpers. SplitUrl turns text into scheme, host, port and path, filling in the
 * gaps, and the other helpers work on those parts. They resolve a redirect's Location against the
 * current URL, compare servers, give each scheme's default port and support, and tell whether a
 * redirect leaves https. Parts compare in the order scheme, host, port, path.
 */
#include "httpcli/url_parts.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

struct SplitCase {
  const char* name;
  const char* url;
  TUrlParts expected;
};

// SplitUrl lower-cases the scheme but keeps the host's letter case, and takes http when no scheme
// is given. A missing or empty port becomes 443 for https and 80 for any other scheme. A port is
// kept as text even when it is a name. User info up to the last "@" is dropped. A missing path
// becomes "/", but a query right after the host is kept without a slash. "://" after the first
// slash is not a scheme. An unclosed "[" stays in the host.
const SplitCase kSplitCases[] = {
    {"update information file", "http://update.example.jp/qzd/updates/1.0/upinfo.txt",
     {"http", "update.example.jp", "80", "/qzd/updates/1.0/upinfo.txt"}},
    {"scheme lower-cased", "HTTP://Host/A", {"http", "Host", "80", "/A"}},
    {"no scheme", "host/a.zip", {"http", "host", "80", "/a.zip"}},
    {"port", "http://host:8080/a", {"http", "host", "8080", "/a"}},
    {"port 80 written", "http://host:80/a", {"http", "host", "80", "/a"}},
    {"empty path", "http://host", {"http", "host", "80", "/"}},
    {"empty path with port", "http://host:8080", {"http", "host", "8080", "/"}},
    {"query right after host", "http://host?x=1", {"http", "host", "80", "?x=1"}},
    {"query kept", "http://host/get.cgi?name=sub/a.zip", {"http", "host", "80", "/get.cgi?name=sub/a.zip"}},
    {"user and password dropped", "http://user:pw@host:81/a", {"http", "host", "81", "/a"}},
    {"at sign in the password", "http://u:p@ss@host/a", {"http", "host", "80", "/a"}},
    {"https", "https://host/a", {"https", "host", "443", "/a"}},
    {"https scheme lower-cased", "HTTPS://host", {"https", "host", "443", "/"}},
    {"https with a port", "https://host:8443/a", {"https", "host", "8443", "/a"}},
    {"https with an empty port", "https://host:/a", {"https", "host", "443", "/a"}},
    {"other scheme", "ftp://host/a", {"ftp", "host", "80", "/a"}},
    {"scheme-like text in the query", "host/go?to=http://x/y", {"http", "host", "80", "/go?to=http://x/y"}},
    {"empty host", "http:///a", {"http", "", "80", "/a"}},
    {"empty port", "http://host:/a", {"http", "host", "80", "/a"}},
    {"service name as port", "http://host:http/a", {"http", "host", "http", "/a"}},
    {"empty text", "", {"http", "", "80", "/"}},
    {"IPv6 literal", "http://[::1]/a", {"http", "[::1]", "80", "/a"}},
    {"IPv6 literal with a port", "http://[2001:db8::1]:8080/a", {"http", "[2001:db8::1]", "8080", "/a"}},
    {"IPv6 literal with an empty port", "https://[::1]:", {"https", "[::1]", "443", "/"}},
    {"IPv6 literal never closed", "http://[::1/a", {"http", "[::1", "80", "/a"}},
};

// Brackets are removed only from a literal closed by "]"; any other host comes back unchanged.
TEST(ConnectHost, IsAnIPv6LiteralWithoutItsBrackets) {
  EXPECT_EQ(ConnectHost("[::1]"), "::1");
  EXPECT_EQ(ConnectHost("[2001:db8::1]"), "2001:db8::1");
  EXPECT_EQ(ConnectHost("host"), "host");
  EXPECT_EQ(ConnectHost("[::1"), "[::1");
}

TEST(SplitUrl, TakesTheUrlApart) {
  for (const SplitCase& c : kSplitCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SplitUrl(c.url), c.expected);
  }
}

struct RelocationCase {
  const char* name;
  const char* current;
  const char* location;
  TUrlParts expected;
};

// A Location with an http or https scheme, in any letter case, replaces everything, with defaults
// filled in. One starting with "/" keeps the scheme, host and port. Anything else is a relative
// name, even with another scheme such as ftp. It replaces what follows the last "/" or ":" in the
// current path before its query. With neither of those, as in "?q=1", it replaces the whole path,
// so "b" stays without a slash.
const RelocationCase kRelocationCases[] = {
    {"absolute path keeps server", "http://host:8080/dir/a.html", "/other/b.html",
     {"http", "host", "8080", "/other/b.html"}},
    {"absolute URL", "http://host/dir/a.html", "http://other:81/x?y", {"http", "other", "81", "/x?y"}},
    {"absolute URL without port or path", "http://host:8080/a", "http://other", {"http", "other", "80", "/"}},
    {"letter case of the scheme ignored", "http://host/a", "HTTP://Other/b", {"http", "Other", "80", "/b"}},
    {"https", "http://host/a", "https://secure/b", {"https", "secure", "443", "/b"}},
    {"https with a port", "http://host/a", "https://secure:8443", {"https", "secure", "8443", "/"}},
    {"absolute path keeps https", "https://host/dir/a", "/b", {"https", "host", "443", "/b"}},
    {"relative name keeps https", "https://host:8443/dir/a", "b", {"https", "host", "8443", "/dir/b"}},
    {"http from https", "https://host/a", "http://host/b", {"http", "host", "80", "/b"}},
    {"relative name", "http://host/dir/a.html", "b.html", {"http", "host", "80", "/dir/b.html"}},
    {"relative name, slash in the query ignored", "http://host/dir/get.cgi?f=x/y", "b.html",
     {"http", "host", "80", "/dir/b.html"}},
    {"relative name after a colon", "http://host/dir:a", "b", {"http", "host", "80", "/dir:b"}},
    {"relative name from the root", "http://host/", "b.html", {"http", "host", "80", "/b.html"}},
    {"relative name with a query", "http://host/d/a", "b?c=1", {"http", "host", "80", "/d/b?c=1"}},
    {"other scheme is a relative name", "http://host/d/a", "ftp://x/y", {"http", "host", "80", "/d/ftp://x/y"}},
    {"relative name without any slash before the query", "http://host?q=1", "b", {"http", "host", "80", "b"}},
};

TEST(RelocatedUrl, FollowsTheLocationRules) {
  for (const RelocationCase& c : kRelocationCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RelocatedUrl(SplitUrl(c.current), c.location), c.expected);
  }
}

// Host letter case is ignored. A change of port, scheme or host makes another server, and a
// missing port counts as 80, which differs from 8080.
TEST(SameServer, ComparesSchemeHostAndPort) {
  const TUrlParts base = SplitUrl("http://host:8080/a");
  EXPECT_TRUE(SameServer(base, SplitUrl("http://HOST:8080/other")));
  EXPECT_FALSE(SameServer(base, SplitUrl("http://host/a")));
  EXPECT_FALSE(SameServer(base, SplitUrl("https://host:8080/a")));
  EXPECT_FALSE(SameServer(base, SplitUrl("http://other:8080/a")));
}

// DefaultPort gives 80 for any scheme but https. Only http and https are supported, and only https
// is secure.
TEST(SchemeRules, DefaultPortsAndSecurity) {
  EXPECT_EQ(DefaultPort("http"), "80");
  EXPECT_EQ(DefaultPort("https"), "443");
  EXPECT_EQ(DefaultPort("ftp"), "80");
  EXPECT_TRUE(SchemeIsSupported("http"));
  EXPECT_TRUE(SchemeIsSupported("https"));
  EXPECT_FALSE(SchemeIsSupported("ftp"));
  EXPECT_FALSE(SchemeIsSupported("HTTPS")) << "SplitUrl lower-cases the scheme";
  EXPECT_TRUE(SchemeIsSecure("https"));
  EXPECT_FALSE(SchemeIsSecure("http"));
}

// True only when the current URL is https and the target's scheme is not. A change of host, or a
// move up to https, is no downgrade, but http on port 443 still counts as one.
TEST(RelocationDowngrades, OnlyFromHttpsToAnotherScheme) {
  struct Case {
    const char* from;
    const char* to;
    bool downgrades;
  } cases[] = {
      {"https://h/a", "http://h/b", true},
      {"https://h/a", "http://h:443/b", true},
      {"https://h/a", "https://other/b", false},
      {"http://h/a", "https://h/b", false},
      {"http://h/a", "http://other/b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
    EXPECT_EQ(RelocationDowngrades(SplitUrl(c.from), SplitUrl(c.to)), c.downgrades);
  }
}

}  // namespace
}  // namespace gs
