// The client's transport as a chain of links: the socket at the bottom, then
// whatever a connection passes through (TLS, say), and the client's engine on
// top. Each link is opened, sent to and closed by the one above it and holds
// only the one below it; what happens to the connection comes back up, each
// link reporting to the one that opened it. A link may change what passes
// through it (TLS encrypts it) and report an event later than the link below
// did (TLS reports Connected once its handshake is done), but the one above
// sees an ordinary connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <optional>
#include <string_view>

#include "httpcli/proxy_rules.h"

namespace gs {

// What a link reports to the link above about the connection that link
// asked it to open. A report that does not fit the receiver's state (a late
// one after an abort, say) is ignored or drops the connection.
class TConnectionEvents {
 public:
  virtual ~TConnectionEvents() = default;
  // The host's address is known. False when the receiver will not connect
  // after all (a scheme the client cannot fetch); the link then stops.
  virtual bool HostFound() = 0;
  virtual void LookupFailed() = 0;
  // The lookup or the connection could not even be started; detail says why.
  virtual void CannotConnect(std::string_view detail) = 0;
  // The connection attempt failed with this Windows Sockets error code.
  virtual void ConnectFailed(int error_code) = 0;
  virtual void Connected() = 0;
  virtual void Received(const char* data, size_t size) = 0;
  // The server closed the connection and every byte before it was reported.
  virtual void Closed() = 0;
  // The connection failed in a way that leaves the bytes reported so far
  // unconfirmed, or never carried any: a secure connection whose set-up or
  // server check failed, or that ended without the server's closing notice.
  // reason says why, for the user.
  virtual void Broken(std::string_view reason) = 0;
  // The proxy would not open the tunnel to the server: its status and a
  // reason phrase that names the proxy.
  virtual void ProxyRefused(int status_code, std::string_view reason_phrase) = 0;
};

// What the links need to know of one connection, the same for each of them:
// each link takes what concerns it.
struct TConnectionTarget {
  std::string host;           // the server's name or address (an IPv6 one without brackets)
  uint16_t port = 0;          // the server's port, 1 to 65535
  bool secure = false;        // TLS wanted: the server must prove to be host
  std::string local_address;  // address the socket is bound to; empty or "0.0.0.0" binds none
  // The proxy the connection goes through: the socket connects to it, and a
  // secure connection asks it for a tunnel to host and port.
  std::optional<TProxyServer> proxy;
};

class TConnectionLink {
 public:
  virtual ~TConnectionLink() = default;
  // Drops the connection held before, then looks the host (or the proxy) up
  // (an address needs no lookup) and connects, reporting to upper until the next
  // Open or Close; it may report before it returns. A secure connection
  // reports Connected only once the server has proved to be host, and
  // carries the bytes encrypted.
  virtual void Open(const TConnectionTarget& target, TConnectionEvents& upper) = 0;
  // Sends bytes on the open connection, as far as the link below takes them
  // now and the rest once it can take more.
  virtual void Send(std::string_view bytes) = 0;
  // Drops the connection or the lookup in progress, if any, with the links
  // below; reports nothing more.
  virtual void Close() = 0;
};

// A link between two others: what the link below reports goes on to the
// link above as it is, unless the link takes it up itself.
class TMiddleLink : public TConnectionLink, protected TConnectionEvents {
 protected:
  bool HostFound() override { return upper_->HostFound(); }
  void LookupFailed() override { upper_->LookupFailed(); }
  void CannotConnect(std::string_view detail) override { upper_->CannotConnect(detail); }
  void ConnectFailed(int error_code) override { upper_->ConnectFailed(error_code); }
  void Connected() override { upper_->Connected(); }
  void Received(const char* data, size_t size) override { upper_->Received(data, size); }
  void Closed() override { upper_->Closed(); }
  void Broken(std::string_view reason) override { upper_->Broken(reason); }
  void ProxyRefused(int status_code, std::string_view reason_phrase) override {
    upper_->ProxyRefused(status_code, reason_phrase);
  }

  TConnectionEvents* upper_ = nullptr;  // the link that opened the connection
};

}  // namespace gs
