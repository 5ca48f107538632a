#include "httpcli/request.h"

#include <gtest/gtest.h>

namespace gs {
namespace {

// The lines that every request built from default settings carries.
const char kAcceptLine[] = "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n";
const char kAgentLine[] = "User-Agent: Mozilla/3.0123 (compatible)\r\n";
const char kKeepAliveLine[] = "Connection: keep-alive\r\n";

TEST(BuildRequest, IsTheFourLinesTheKeepAliveAndTheEmptyLine) {
  const THttpCliSettings settings;
  EXPECT_EQ(BuildRequest(settings, SplitUrl("http://update.example.jp/qzd/updates/1.0/upinfo.txt")),
            std::string("GET /qzd/updates/1.0/upinfo.txt HTTP/1.0\r\n") + kAcceptLine + kAgentLine +
                "Host: update.example.jp\r\n" + kKeepAliveLine + "\r\n");
}

// The port is left out only when it equals the scheme's default, 80 for http and 443 for https.
// Crossed ports, such as http on 443, are written. User and password never appear.
TEST(BuildRequest, NamesThePortInTheHostLineUnlessItIsTheSchemesDefault) {
  const THttpCliSettings settings;
  struct Case {
    const char* url;
    const char* host_line;
  } cases[] = {
      {"http://host/a", "Host: host\r\n"},
      {"http://host:80/a", "Host: host\r\n"},
      {"http://host:8080/a", "Host: host:8080\r\n"},
      {"http://user:pw@host:8080/a", "Host: host:8080\r\n"},
      {"https://host/a", "Host: host\r\n"},
      {"https://host:443/a", "Host: host\r\n"},
      {"https://host:80/a", "Host: host:80\r\n"},
      {"http://host:443/a", "Host: host:443\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    const std::string request = BuildRequest(settings, SplitUrl(c.url));
    // The search includes the CR LF before the Host line and the keep-alive line after it, which
    // pins the Host line's place as well as its text.
    EXPECT_NE(request.find(std::string("\r\n") + c.host_line + kKeepAliveLine), std::string::npos) << request;
  }
}

TEST(BuildRequest, NoCacheAddsPragma) {
  THttpCliSettings settings;
  settings.NoCache = true;
  EXPECT_EQ(BuildRequest(settings, SplitUrl("http://h/")),
            std::string("GET / HTTP/1.0\r\n") + kAcceptLine + kAgentLine + "Host: h\r\nPragma: no-cache\r\n" +
                kKeepAliveLine + "\r\n");
}

// Control bytes, blank, DEL and bytes above 0x7F become %XX in capitals. An existing "%41" stays
// as it is, and so does a lone backslash. A double-byte lead byte takes its second byte into the
// encoding even when that byte is a backslash. A lead byte followed by a byte that cannot be its
// second byte, or standing at the end, is encoded alone.
TEST(RequestTarget, PercentEncodesWhatMayNotStandInTheRequestLine) {
  struct Case {
    const char* name;
    std::string path;
    const char* expected;
  } cases[] = {
      {"plain", "/a/b.zip?x=1&y=%41", "/a/b.zip?x=1&y=%41"},
      {"CR LF and a second request", "/a\r\nHost: evil\r\n\r\nGET /b", "/a%0D%0AHost:%20evil%0D%0A%0D%0AGET%20/b"},
      {"blank", "/a b", "/a%20b"},
      {"tab and DEL", "/\t\x7F", "/%09%7F"},
      {"NUL", std::string("/a\0b", 4), "/a%00b"},
      {"both bytes of a double-byte character", "/\x83\x5C.zip", "/%83%5C.zip"},
      {"a backslash second byte is no separator", "/\x95\x5C/a\\b", "/%95%5C/a\\b"},
      {"half-width kana and high bytes", "/\xB1\x80\xFF", "/%B1%80%FF"},
      {"a lead byte before a byte that cannot follow it", "/\x82/a", "/%82/a"},
      {"a lead byte at the end", "/a\x82", "/a%82"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RequestTarget(c.path), c.expected);
  }
}

// The CR LF from the URL is encoded, so all of it stays in the request line and no line of the
// request starts with X-Evil.
TEST(BuildRequest, ALineBreakInTheUrlCannotAddHeaderLines) {
  const std::string request = BuildRequest(THttpCliSettings(), SplitUrl("http://h/a\r\nX-Evil: 1"));
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /a%0D%0AX-Evil:%201 HTTP/1.0");
  EXPECT_EQ(request.find("\r\nX-Evil"), std::string::npos);
}

}  // namespace
}  // namespace gs
