// The link between the socket and TLS that opens a tunnel through a proxy:
// for a secure connection through a proxy it asks the proxy first
// ("CONNECT host:port") and reports Connected only once the proxy has
// opened the tunnel, so that TLS then speaks to the server itself, checking
// the server's certificate for its own name as always. Every other
// connection passes through unchanged.
#pragma once

#include <string>

#include "httpcli/connection_link.h"
#include "httpcli/response_parser.h"

namespace gs {

// The request for the tunnel: "CONNECT host:port HTTP/1.0", the Host and
// User-Agent lines, the empty line.
std::string TunnelRequest(const TConnectionTarget& target, const std::string& agent);

class TProxyTunnel : public TMiddleLink {
 public:
  // agent: the client's User-Agent setting, sent to the proxy too; it must
  // outlive the tunnel.
  TProxyTunnel(TConnectionLink& lower, const std::string& agent) : lower_(lower), agent_(agent) {}

  void Open(const TConnectionTarget& target, TConnectionEvents& upper) override;
  void Send(std::string_view bytes) override { lower_.Send(bytes); }
  void Close() override;

 private:
  // One enum per state machine: the tunnel of one connection.
  enum class TPhase {
    kPlain,    // no tunnel: everything passes
    kWaiting,  // for the connection to the proxy
    kAsking,   // the request for the tunnel went out; its answer comes in
    kOpen,     // the tunnel stands: everything passes
    kClosed,
  };

  // What the link below reports and the tunnel takes up; the rest goes up
  // as it is.
  void Connected() override;
  void Received(const char* data, size_t size) override;
  void Closed() override;
  void TakeAnswer(std::string_view input);
  void Refuse(int status_code, const std::string& reason_phrase);

  TConnectionLink& lower_;
  const std::string& agent_;
  TConnectionTarget target_;
  TPhase phase_ = TPhase::kClosed;
  TResponseParser answer_;
};

}  // namespace gs
