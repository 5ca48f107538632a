// The TLS link of the client's transport, through Schannel (SSPI), over the
// link below it (the socket): the bytes from below come in as ciphertext and
// go up as plaintext, the bytes sent from above go down encrypted. The link
// above sees an ordinary connection that reports Connected once the
// handshake is done and the server's certificate has passed the client's own
// check, Closed when the server has sent its TLS closing notice
// (close_notify), and Broken for every failure of the link, a TCP close
// without that notice included: such a close may be an attacker cutting the
// answer short.
//
// For a connection without TLS the link passes everything through unchanged.
#pragma once

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "httpcli/connection_link.h"
#include "win32/sockets/tls_credentials.h"

namespace gs {

// One enum per state machine: the TLS link of one connection.
enum class TTlsPhase {
  kPlain,         // no TLS on this connection: bytes pass through
  kWaiting,       // TLS asked for; the TCP connection is not made yet
  kHandshake,     // handshake messages go back and forth
  kOpen,          // server checked; application data flows both ways
  kRehandshake,   // the server started a new handshake on the open channel
  kClosedByPeer,  // the server's close_notify arrived; nothing more is taken
  kFailed,        // the link failed and told the link above; nothing more is taken
};

// One Schannel security context, deleted when it goes or is reset.
class TSecurityContext {
 public:
  TSecurityContext() = default;
  ~TSecurityContext() { Reset(); }
  TSecurityContext(const TSecurityContext&) = delete;
  TSecurityContext& operator=(const TSecurityContext&) = delete;

  void Reset();
  // For InitializeSecurityContextW: nullptr before the first call.
  CtxtHandle* Existing() { return valid_ ? &handle_ : nullptr; }
  // Where the first call puts the new context; it is then held.
  CtxtHandle* ToCreate() {
    valid_ = true;
    return &handle_;
  }
  CtxtHandle* Get() { return &handle_; }

 private:
  CtxtHandle handle_ = {};
  bool valid_ = false;
};

class TTlsChannel : public TMiddleLink {
 public:
  // lower: the link the channel's connections go through.
  explicit TTlsChannel(TConnectionLink& lower);

  // Sets up the channel for the connection, with TLS when the target is
  // secure (checking the server's certificate against its host), and opens
  // the connection below.
  void Open(const TConnectionTarget& target, TConnectionEvents& upper) override;
  // Sends the bytes from above, encrypted on a secure connection.
  void Send(std::string_view bytes) override;
  void Close() override;

 private:
  // What the link below reports and the channel takes up; the rest goes up
  // as it is.
  void Connected() override;
  void Received(const char* data, size_t size) override;
  void Closed() override;

  // Drops the channel's own state of the connection.
  void Reset();
  void StartHandshake();
  // Feeds the handshake the bytes that have come in; true when it finished.
  bool ContinueHandshake();
  void HandshakeDone();
  // Checks protocol and certificate of the finished handshake; empty when
  // they pass, else the reason.
  std::string CheckServer();
  void DecryptAvailable();
  void SendToken(SecBuffer& token);
  void Append(const char* data, size_t size);
  void Consume(size_t left_over);  // keeps the last left_over bytes of the input
  char* InputData() { return input_.data() + input_begin_; }
  size_t InputSize() const { return input_end_ - input_begin_; }
  void Fail(const std::string& reason);
  bool StillCurrent(uint32_t generation) const { return generation == generation_; }
  void SetPhase(TTlsPhase phase) { phase_ = phase; }

  TConnectionLink& lower_;
  TTlsCredentials credentials_;
  TSecurityContext context_;
  TTlsPhase phase_ = TTlsPhase::kPlain;
  // Counts the connections, so that a step that handed bytes to the link
  // above notices when it dropped or replaced the connection meanwhile.
  uint32_t generation_ = 0;
  std::string host_;
  std::wstring target_name_;
  SecPkgContext_StreamSizes sizes_ = {};
  // Ciphertext not yet taken: input_[input_begin_, input_end_). The buffer
  // is kept for the component's life (plaintext handed on points into it).
  std::vector<char> input_;
  size_t input_begin_ = 0;
  size_t input_end_ = 0;
  std::string output_;
};

}  // namespace gs
