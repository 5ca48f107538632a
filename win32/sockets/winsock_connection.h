// The bottom link of the client's transport, on Windows Sockets: one TCP
// connection at a time, opened and read through window messages on the user
// interface thread. A host's every address is looked up (IPv6 and IPv4, on a
// thread of its own) and the addresses raced as httpcli/connect_race.h
// decides; the first to connect carries the connection.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "httpcli/connect_race.h"
#include "httpcli/connection_link.h"
#include "httpcli/read_size.h"
#include "win32/sockets/host_lookup.h"
#include "win32/sockets/socket_handle.h"
#include "win32/sockets/socket_window.h"
#include "win32/sockets/winsock_library.h"

namespace gs {

// One enum per state machine: the socket link's connection.
enum class TSocketPhase {
  kClosed,      // no lookup and no socket
  kLookingUp,   // the host's name is being looked up
  kConnecting,  // the attempts race; FD_CONNECT tells how each went
  kConnected,   // bytes go out and come in
};

class TWinSockConnection : public TConnectionLink {
 public:
  // Reads from the socket are sized by TReadSize; the buffer grows to the
  // largest asked and is held for the component's life. The body is still
  // handed on in blocks of at most 8,190 bytes.
  static constexpr size_t kSocketBufferSize = 4 * 1024 * 1024;

  // What the timer of the race posts, and where.
  struct TRaceWake {
    HWND window;
    WPARAM generation;
  };

  TWinSockConnection();
  ~TWinSockConnection() override;

  // Looks the host (or the target's proxy) up (an address needs no lookup),
  // then connects to its port, bound to the local address unless that is
  // empty or "0.0.0.0". The target's secure flag is for the links above.
  void Open(const TConnectionTarget& target, TConnectionEvents& upper) override;
  // Sends bytes, as far as the socket takes them now and the rest once it
  // can take more.
  void Send(std::string_view bytes) override;
  void Close() override;

 private:
  bool OnMessage(UINT message, WPARAM wparam, LPARAM lparam);
  void OnLookupDone(std::vector<TPeerAddress> addresses);
  void OnSocketEvent(size_t attempt, WORD event, WORD error);
  void HostFound(std::vector<TPeerAddress> addresses);
  // Starts and gives up attempts as the race says, and reports the failure
  // once every attempt has failed.
  void Race();
  // Starts one attempt; its error code when it failed at once, else 0.
  int StartAttempt(size_t attempt);
  void AttemptFailed(size_t attempt, int error);
  void Won(size_t attempt);
  void WakeRaceAt(int64_t at_ms);
  void StopRaceTimer();
  // Binds the attempt's socket to the local address, if one is set; an
  // error code when that failed.
  int BindLocalAddress(SOCKET socket, const TPeerAddress& peer);
  // Whether a local address is set: empty and "0.0.0.0" bind none.
  bool BindsLocalAddress() const { return !local_address_.empty() && local_address_ != "0.0.0.0"; }
  SOCKET Socket() const;
  void SendPending();
  // Reads once; false when the connection has ended or was dropped.
  bool ReadOnce();
  void ReadToEnd();
  // One recv of the size TReadSize asks, which learns what it gave.
  int Receive();
  // Hands bytes to the link above; false when it dropped or replaced the
  // connection meanwhile.
  bool Deliver(size_t size);
  bool StillCurrent(uint32_t generation) const { return generation == generation_ && phase_ != TSocketPhase::kClosed; }
  void SetPhase(TSocketPhase phase) { phase_ = phase; }
  UINT SocketMessage() const;

  TConnectionEvents* upper_ = nullptr;  // the link that opened the connection
  TWinSockLibrary library_;
  TSocketWindow window_;
  TSocketPhase phase_ = TSocketPhase::kClosed;
  // Counts the connections; each uses its own message numbers, so that a
  // message posted for an earlier socket or lookup is never taken for the
  // current one, even when Windows hands out the same handle again.
  uint32_t generation_ = 0;
  uint16_t port_ = 0;
  std::string local_address_;
  // The addresses in the order they are tried, a socket for each attempt
  // started, and the race among them; the winner carries the connection.
  std::vector<TPeerAddress> addresses_;
  std::vector<std::unique_ptr<TSocketHandle>> attempts_;
  std::optional<TConnectRace> race_;
  std::optional<size_t> winner_;
  int last_error_ = 0;
  HANDLE race_timer_ = nullptr;
  TRaceWake race_wake_{};
  std::string pending_;   // bytes sent that the socket has not taken yet
  TReadSize read_size_;
  std::vector<char> buffer_;
};

}  // namespace gs
