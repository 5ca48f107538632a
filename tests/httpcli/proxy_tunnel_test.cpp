// The tunnel through a proxy: what it asks the proxy, and what the link
// above sees of each answer.
#include "httpcli/proxy_tunnel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gs {
namespace {

// The link below: connects at once and records what is sent.
class TLowerLink : public TConnectionLink {
 public:
  // The link above, kept so a test can hand answers from the proxy to lower.upper->Received as if
  // they came from the network.
  TConnectionEvents* upper = nullptr;
  std::string sent;
  bool closed = false;
  // Reports the connection only if the link above accepts the host, and does so within Open, so
  // anything sent on connecting is in sent when Open returns.
  void Open(const TConnectionTarget&, TConnectionEvents& events) override {
    upper = &events;
    if (upper->HostFound()) upper->Connected();
  }
  void Send(std::string_view bytes) override { sent += bytes; }
  void Close() override { closed = true; }
};

// The link above: every report as a line.
class TRecorder : public TConnectionEvents {
 public:
  std::vector<std::string> events;
  // Returning true lets TLowerLink go on to report the connection.
  bool HostFound() override {
    events.push_back("host found");
    return true;
  }
  void LookupFailed() override { events.push_back("lookup failed"); }
  void CannotConnect(std::string_view detail) override { events.push_back("cannot connect " + std::string(detail)); }
  void ConnectFailed(int error) override { events.push_back("connect failed " + std::to_string(error)); }
  void Connected() override { events.push_back("connected"); }
  void Received(const char* data, size_t size) override { events.push_back("received " + std::string(data, size)); }
  void Closed() override { events.push_back("closed"); }
  void Broken(std::string_view reason) override { events.push_back("broken " + std::string(reason)); }
  void ProxyRefused(int status, std::string_view reason) override {
    events.push_back("refused " + std::to_string(status) + " " + std::string(reason));
  }
};

const std::string kAgent = "agent";
// A secure target behind a proxy, which is the one that gets a tunnel here. The plain targets at
// the end of the second test differ from it only in the flag or in having no proxy.
const TConnectionTarget kSecure{"update.test", 443, true, "", TProxyServer{"proxy.test", 3128}};

// Open sends CONNECT with host and port in both the request line and the Host line, followed by
// the agent given to the constructor. Until the proxy says yes, the link above has seen only "host
// found".
TEST(ProxyTunnel, AsksForTheTunnelAndReportsTheConnectionOnlyOnceItStands) {
  TLowerLink lower;
  TRecorder upper;
  const std::string agent = "Mozilla/3.0123 (compatible)";
  TProxyTunnel tunnel(lower, agent);
  tunnel.Open(kSecure, upper);
  EXPECT_EQ(lower.sent,
            "CONNECT update.test:443 HTTP/1.0\r\nHost: update.test:443\r\nUser-Agent: Mozilla/3.0123 "
            "(compatible)\r\n\r\n");
  EXPECT_EQ(upper.events, std::vector<std::string>{"host found"});
  // The proxy's header, then three bytes that follow it and belong to the tunnelled stream; these
  // must reach the link above as received data.
  const std::string answer = "HTTP/1.1 200 Connection established\r\nProxy-Agent: x\r\n\r\n\x16\x03\x03";
  // In pieces: the header may come in any number of them.
  for (size_t at = 0; at < 10; ++at) lower.upper->Received(answer.data() + at, 1);
  // The rest comes after ten single bytes. The empty line ends the header, so "connected" is
  // reported then, and the bytes after the header come as one piece.
  lower.upper->Received(answer.data() + 10, answer.size() - 10);
  EXPECT_EQ(upper.events, (std::vector<std::string>{"host found", "connected", "received \x16\x03\x03"}));
  // Once the tunnel stands, Send passes straight to the link below, after the CONNECT request.
  tunnel.Send("hello");
  EXPECT_TRUE(lower.sent.ends_with("hello"));
}

// Each refusal reports ProxyRefused and closes the link below. A 407 keeps the proxy's own reason,
// and a 403 gets the proxy and target named in its text. An answer that cannot be read is reported
// as 404.
TEST(ProxyTunnel, ARefusalNamesTheProxyAndAPlainConnectionPassesUnchanged) {
  struct Case {
    std::string answer;
    std::string event;
  } cases[] = {
      // The client words a proxy's call for a login itself.
      {"HTTP/1.1 407 Proxy Authentication Required\r\n\r\n", "refused 407 Proxy Authentication Required"},
      {"HTTP/1.0 403 Forbidden\r\nContent-Length: 0\r\n\r\n",
       "refused 403 proxy proxy.test:3128: no tunnel to update.test:443: Forbidden"},
      {"garbage\r\n\r\n", "refused 404 proxy proxy.test:3128: no valid answer to the tunnel request"},
  };
  for (const Case& c : cases) {
    TLowerLink lower;
    TRecorder upper;
    TProxyTunnel tunnel(lower, kAgent);
    tunnel.Open(kSecure, upper);
    // The whole answer arrives in one piece.
    lower.upper->Received(c.answer.data(), c.answer.size());
    EXPECT_EQ(upper.events.back(), c.event);
    EXPECT_TRUE(lower.closed);
  }
  TLowerLink lower;
  TRecorder upper;
  TProxyTunnel tunnel(lower, kAgent);
  tunnel.Open(kSecure, upper);
  // A close before any answer is also a refusal, with the same 404 status.
  lower.upper->Closed();
  EXPECT_EQ(upper.events.back(), "refused 404 proxy proxy.test:3128: closed before the tunnel was open");

  // Without the secure flag, or without a proxy, no CONNECT is sent, and the link above sees the
  // lower link's reports and bytes as they come.
  for (TConnectionTarget plain : {TConnectionTarget{"update.test", 80, false, "", TProxyServer{"proxy.test", 3128}},
                                  TConnectionTarget{"update.test", 443, true, "", std::nullopt}}) {
    TLowerLink below;
    TRecorder above;
    TProxyTunnel passing(below, kAgent);
    passing.Open(plain, above);
    // 17 is the length of "HTTP/1.0 200 OK\r\n".
    below.upper->Received("HTTP/1.0 200 OK\r\n", 17);
    EXPECT_EQ(below.sent, "");
    EXPECT_EQ(above.events, (std::vector<std::string>{"host found", "connected", "received HTTP/1.0 200 OK\r\n"}));
  }
}

}  // namespace
}  // namespace gs
