#include "win32/sockets/winsock_connection.h"

#include <ws2tcpip.h>

#include "httpcli/failure_texts.h"
#include "httpcli/host_address.h"

namespace gs {
namespace {

// Message numbers of the socket window: a block for socket events and one
// for lookups, each cycling through kGenerations numbers.
constexpr UINT kSocketMessageBase = WM_APP + 0x100;
constexpr UINT kLookupMessageBase = WM_APP + 0x200;
constexpr uint32_t kGenerations = 0x100;

}  // namespace

TWinSockConnection::TWinSockConnection()
    : window_([this](UINT message, WPARAM wparam, LPARAM lparam) { return OnMessage(message, wparam, lparam); }),
      buffer_(kReadSize) {}

UINT TWinSockConnection::SocketMessage() const { return kSocketMessageBase + generation_ % kGenerations; }
UINT TWinSockConnection::LookupMessage() const { return kLookupMessageBase + generation_ % kGenerations; }

void TWinSockConnection::Open(const TConnectionTarget& target, TConnectionEvents& upper) {
  Close();
  upper_ = &upper;
  port_ = target.port;
  local_address_ = target.local_address;
  if (library_.StartError() != 0) {
    upper_->CannotConnect(WinSockFailureText(library_.StartError()));
    return;
  }
  if (const auto dotted = DottedIPv4(target.host)) {
    HostFound(htonl(*dotted));
    return;
  }
  SetPhase(TSocketPhase::kLookingUp);
  if (const int error = lookup_.Start(window_.Handle(), LookupMessage(), target.host)) {
    SetPhase(TSocketPhase::kClosed);
    upper_->CannotConnect(WinSockFailureText(error));
  }
}

void TWinSockConnection::Close() {
  lookup_.Cancel();
  socket_.Reset();
  pending_.clear();
  ++generation_;
  SetPhase(TSocketPhase::kClosed);
}

bool TWinSockConnection::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message >= kLookupMessageBase && message < kLookupMessageBase + kGenerations) {
    if (message == LookupMessage() && phase_ == TSocketPhase::kLookingUp && lookup_.IsCurrent(wparam)) {
      OnLookupDone(lparam);
    }
    return true;
  }
  if (message >= kSocketMessageBase && message < kSocketMessageBase + kGenerations) {
    // A message for a socket that is gone is normal after a close; drop it.
    if (message == SocketMessage() && socket_.Valid() && static_cast<SOCKET>(wparam) == socket_.Get()) {
      OnSocketEvent(WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam));
    }
    return true;
  }
  return false;
}

void TWinSockConnection::OnLookupDone(LPARAM lparam) {
  const auto address = lookup_.Finish(lparam);
  if (!address) {
    SetPhase(TSocketPhase::kClosed);
    upper_->LookupFailed();
    return;
  }
  HostFound(*address);
}

void TWinSockConnection::HostFound(uint32_t address) {
  address_ = address;
  SetPhase(TSocketPhase::kConnecting);
  const uint32_t generation = generation_;
  // The links above may refuse to go on (the client: a scheme it cannot
  // speak) and close.
  if (!upper_->HostFound() || !StillCurrent(generation)) return;
  Connect();
}

void TWinSockConnection::Connect() {
  sockaddr_in remote = {};
  remote.sin_family = AF_INET;
  remote.sin_addr.s_addr = address_;
  remote.sin_port = htons(port_);
  socket_.Reset(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket_.Valid()) {
    const int error = WSAGetLastError();
    upper_->CannotConnect(WinSockFailureText(error));
    return;
  }
  // Room for several reads' worth: the server goes on sending while the
  // window handles its messages.
  const int receive_buffer = static_cast<int>(kSocketBufferSize);
  setsockopt(socket_.Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer), sizeof(receive_buffer));
  if (!BindLocalAddress()) return;
  if (socket_.SelectEvents(window_.Handle(), SocketMessage(), FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    const int error = WSAGetLastError();
    upper_->CannotConnect(WinSockFailureText(error));
    return;
  }
  if (connect(socket_.Get(), reinterpret_cast<const sockaddr*>(&remote), sizeof(remote)) != 0) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) upper_->ConnectFailed(error);  // else FD_CONNECT tells
  }
}

bool TWinSockConnection::BindLocalAddress() {
  if (local_address_.empty() || local_address_ == "0.0.0.0") return true;
  const auto local = DottedIPv4(local_address_);
  int error = WSAEADDRNOTAVAIL;
  if (local) {
    sockaddr_in bound = {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(*local);
    if (bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0) return true;
    error = WSAGetLastError();
  }
  upper_->CannotConnect("local address \"" + local_address_ + "\": " + WinSockFailureText(error));
  return false;
}

void TWinSockConnection::OnSocketEvent(WORD event, WORD error) {
  switch (event) {
    case FD_CONNECT:
      if (phase_ != TSocketPhase::kConnecting) return;
      if (error != 0) {
        upper_->ConnectFailed(error);
        return;
      }
      SetPhase(TSocketPhase::kConnected);
      upper_->Connected();
      return;
    case FD_WRITE: SendPending(); return;
    case FD_READ: ReadOnce(); return;
    case FD_CLOSE: ReadToEnd(); return;
    default: return;
  }
}

void TWinSockConnection::Send(std::string_view bytes) {
  pending_ += bytes;
  SendPending();
}

void TWinSockConnection::SendPending() {
  while (!pending_.empty() && phase_ == TSocketPhase::kConnected) {
    const int sent = send(socket_.Get(), pending_.data(), static_cast<int>(pending_.size()), 0);
    if (sent == SOCKET_ERROR) {
      const int error = WSAGetLastError();
      if (error == WSAEWOULDBLOCK) return;  // FD_WRITE comes when there is room
      // The connection is gone; the links above see it closed.
      Close();
      upper_->Closed();
      return;
    }
    pending_.erase(0, static_cast<size_t>(sent));
  }
}

bool TWinSockConnection::ReadOnce() {
  if (phase_ != TSocketPhase::kConnected) return false;
  const int received = recv(socket_.Get(), buffer_.data(), static_cast<int>(buffer_.size()), 0);
  if (received > 0) return Deliver(static_cast<size_t>(received));
  if (received == SOCKET_ERROR) {
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return true;
  }
  // recv gave 0 (the server closed) or a reset: nothing more will come.
  Close();
  upper_->Closed();
  return false;
}

void TWinSockConnection::ReadToEnd() {
  // FD_CLOSE may arrive while bytes still wait in the socket; they are the
  // end of the answer.
  for (;;) {
    if (phase_ != TSocketPhase::kConnected) return;
    const int received = recv(socket_.Get(), buffer_.data(), static_cast<int>(buffer_.size()), 0);
    if (received > 0) {
      if (!Deliver(static_cast<size_t>(received))) return;
      continue;
    }
    Close();
    upper_->Closed();
    return;
  }
}

bool TWinSockConnection::Deliver(size_t size) {
  const uint32_t generation = generation_;
  upper_->Received(buffer_.data(), size);
  return StillCurrent(generation);
}

}  // namespace gs
