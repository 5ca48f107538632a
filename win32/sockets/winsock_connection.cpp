#include "win32/sockets/winsock_connection.h"

#include <ws2tcpip.h>

#include <cstring>

#include "core/system/shift_jis_text.h"
#include "httpcli/failure_texts.h"
#include "httpcli/host_address.h"
#include "httpcli/url_parts.h"

namespace gs {
namespace {

// Message numbers of the socket window: a block for socket events, cycling
// through kGenerations numbers, then the end of a lookup and the race's
// wake-up, which carry their generation as wparam.
constexpr UINT kSocketMessageBase = WM_APP + 0x100;
constexpr uint32_t kGenerations = 0x100;
constexpr UINT kLookupMessage = WM_APP + 0x200;
constexpr UINT kRaceMessage = WM_APP + 0x201;

// Posted, not a WM_TIMER: a transfer's wait wakes for posted messages only.
void CALLBACK PostRaceWake(void* parameter, BOOLEAN) {
  const auto* wake = static_cast<const TWinSockConnection::TRaceWake*>(parameter);
  PostMessageW(wake->window, kRaceMessage, wake->generation, 0);
}

int64_t NowMs() { return static_cast<int64_t>(GetTickCount64()); }

// The socket address of a peer and a port.
int SocketAddressOf(const TPeerAddress& peer, uint16_t port, sockaddr_storage& address) {
  std::memset(&address, 0, sizeof(address));
  if (peer.family == TAddressFamily::kIPv6) {
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(port);
    std::memcpy(&v6->sin6_addr, peer.bytes.data(), 16);
    v6->sin6_scope_id = peer.scope_id;
    return sizeof(sockaddr_in6);
  }
  auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
  v4->sin_family = AF_INET;
  v4->sin_port = htons(port);
  std::memcpy(&v4->sin_addr, peer.bytes.data(), 4);
  return sizeof(sockaddr_in);
}

}  // namespace

TWinSockConnection::TWinSockConnection()
    : window_([this](UINT message, WPARAM wparam, LPARAM lparam) { return OnMessage(message, wparam, lparam); }),
      buffer_(TReadSize::kSmallest) {}

TWinSockConnection::~TWinSockConnection() { StopRaceTimer(); }

UINT TWinSockConnection::SocketMessage() const { return kSocketMessageBase + generation_ % kGenerations; }

SOCKET TWinSockConnection::Socket() const { return winner_ ? attempts_[*winner_]->Get() : INVALID_SOCKET; }

void TWinSockConnection::Open(const TConnectionTarget& target, TConnectionEvents& upper) {
  Close();
  upper_ = &upper;
  // Through a proxy the socket goes to the proxy; the links above speak to
  // the server through it.
  const std::string host = target.proxy ? std::string(ConnectHost(target.proxy->host)) : target.host;
  port_ = target.proxy ? target.proxy->port : target.port;
  local_address_ = target.local_address;
  if (library_.StartError() != 0) {
    upper_->CannotConnect(WinSockFailureText(library_.StartError()));
    return;
  }
  if (const auto numeric = NumericAddress(host)) {
    HostFound({*numeric});
    return;
  }
  SetPhase(TSocketPhase::kLookingUp);
  if (const int error = StartHostLookup(window_.Handle(), kLookupMessage, generation_, DecodeShiftJis(host))) {
    SetPhase(TSocketPhase::kClosed);
    upper_->CannotConnect(WinSockFailureText(error));
  }
}

void TWinSockConnection::Close() {
  StopRaceTimer();
  attempts_.clear();
  addresses_.clear();
  race_.reset();
  winner_.reset();
  pending_.clear();
  ++generation_;
  SetPhase(TSocketPhase::kClosed);
}

bool TWinSockConnection::OnMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == kLookupMessage) {
    std::vector<TPeerAddress> addresses = TakeHostLookup(lparam);
    if (wparam == generation_ && phase_ == TSocketPhase::kLookingUp) OnLookupDone(std::move(addresses));
    return true;
  }
  if (message == kRaceMessage) {
    if (wparam == generation_ && phase_ == TSocketPhase::kConnecting) Race();
    return true;
  }
  if (message >= kSocketMessageBase && message < kSocketMessageBase + kGenerations) {
    // A message for a socket that is gone is normal after a close; drop it.
    if (message != SocketMessage()) return true;
    for (size_t i = 0; i < attempts_.size(); ++i) {
      if (attempts_[i] && attempts_[i]->Valid() && static_cast<SOCKET>(wparam) == attempts_[i]->Get()) {
        OnSocketEvent(i, WSAGETSELECTEVENT(lparam), WSAGETSELECTERROR(lparam));
        break;
      }
    }
    return true;
  }
  return false;
}

void TWinSockConnection::OnLookupDone(std::vector<TPeerAddress> addresses) {
  if (addresses.empty()) {
    SetPhase(TSocketPhase::kClosed);
    upper_->LookupFailed();
    return;
  }
  HostFound(std::move(addresses));
}

void TWinSockConnection::HostFound(std::vector<TPeerAddress> addresses) {
  addresses_ = AttemptOrder(addresses);
  attempts_.resize(addresses_.size());
  race_.emplace(addresses_.size());
  SetPhase(TSocketPhase::kConnecting);
  const uint32_t generation = generation_;
  // The links above may refuse to go on (the client: a scheme it cannot
  // speak) and close.
  if (!upper_->HostFound() || !StillCurrent(generation)) return;
  if (BindsLocalAddress() && !DottedIPv4(local_address_)) {
    Close();
    upper_->CannotConnect("local address \"" + local_address_ + "\": " + WinSockFailureText(WSAEADDRNOTAVAIL));
    return;
  }
  Race();
}

void TWinSockConnection::Race() {
  const uint32_t generation = generation_;
  for (;;) {
    const TConnectRace::TSteps steps = race_->Advance(NowMs());
    for (size_t attempt : steps.give_up) {
      attempts_[attempt].reset();
      last_error_ = WSAETIMEDOUT;
    }
    bool failed_at_once = false;
    for (size_t attempt : steps.start) {
      if (const int error = StartAttempt(attempt)) {
        attempts_[attempt].reset();
        race_->Failed(attempt);
        last_error_ = error;
        failed_at_once = true;
      }
    }
    if (race_->Lost()) {
      Close();
      upper_->ConnectFailed(last_error_);
      return;
    }
    if (failed_at_once) continue;  // the next address goes at once
    if (StillCurrent(generation) && steps.wake_at_ms) WakeRaceAt(*steps.wake_at_ms);
    return;
  }
}

int TWinSockConnection::StartAttempt(size_t attempt) {
  const TPeerAddress& peer = addresses_[attempt];
  auto socket_handle = std::make_unique<TSocketHandle>();
  socket_handle->Reset(socket(peer.family == TAddressFamily::kIPv6 ? AF_INET6 : AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!socket_handle->Valid()) return WSAGetLastError();
  // Room for several reads' worth: the server goes on sending while the
  // window handles its messages.
  const int receive_buffer = static_cast<int>(kSocketBufferSize);
  setsockopt(socket_handle->Get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
             sizeof(receive_buffer));
  if (const int error = BindLocalAddress(socket_handle->Get(), peer)) return error;
  if (socket_handle->SelectEvents(window_.Handle(), SocketMessage(), FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0) {
    return WSAGetLastError();
  }
  sockaddr_storage remote;
  const int length = SocketAddressOf(peer, port_, remote);
  if (connect(socket_handle->Get(), reinterpret_cast<const sockaddr*>(&remote), length) != 0) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) return error;  // else FD_CONNECT tells
  }
  attempts_[attempt] = std::move(socket_handle);
  return 0;
}

int TWinSockConnection::BindLocalAddress(SOCKET socket, const TPeerAddress& peer) {
  if (!BindsLocalAddress()) return 0;
  const auto local = DottedIPv4(local_address_);
  // An IPv4 local address cannot carry an IPv6 connection.
  if (!local || peer.family != TAddressFamily::kIPv4) return WSAEADDRNOTAVAIL;
  sockaddr_in bound = {};
  bound.sin_family = AF_INET;
  bound.sin_addr.s_addr = htonl(*local);
  if (bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof(bound)) == 0) return 0;
  return WSAGetLastError();
}

void TWinSockConnection::AttemptFailed(size_t attempt, int error) {
  attempts_[attempt].reset();
  race_->Failed(attempt);
  last_error_ = error;
  Race();
}

void TWinSockConnection::Won(size_t attempt) {
  StopRaceTimer();
  for (size_t i = 0; i < attempts_.size(); ++i) {
    if (i != attempt) attempts_[i].reset();
  }
  winner_ = attempt;
  race_.reset();
  SetPhase(TSocketPhase::kConnected);
  upper_->Connected();
}

void TWinSockConnection::WakeRaceAt(int64_t at_ms) {
  StopRaceTimer();
  race_wake_ = {window_.Handle(), generation_};
  const int64_t delay = at_ms - NowMs();
  const DWORD due = delay <= 0 ? 0 : static_cast<DWORD>(delay);
  if (!CreateTimerQueueTimer(&race_timer_, nullptr, PostRaceWake, &race_wake_, due, 0, WT_EXECUTEONLYONCE)) {
    race_timer_ = nullptr;
  }
}

void TWinSockConnection::StopRaceTimer() {
  // Waits for a wake-up being posted, so that the next one may reuse its data.
  if (race_timer_) DeleteTimerQueueTimer(nullptr, race_timer_, INVALID_HANDLE_VALUE);
  race_timer_ = nullptr;
}

void TWinSockConnection::OnSocketEvent(size_t attempt, WORD event, WORD error) {
  if (phase_ == TSocketPhase::kConnecting) {
    if (event != FD_CONNECT) return;
    if (error != 0) {
      AttemptFailed(attempt, error);
      return;
    }
    Won(attempt);
    return;
  }
  if (phase_ != TSocketPhase::kConnected || attempt != winner_) return;
  switch (event) {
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
    const int sent = send(Socket(), pending_.data(), static_cast<int>(pending_.size()), 0);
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
  const int received = Receive();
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
    const int received = Receive();
    if (received > 0) {
      if (!Deliver(static_cast<size_t>(received))) return;
      continue;
    }
    Close();
    upper_->Closed();
    return;
  }
}

int TWinSockConnection::Receive() {
  const size_t wanted = read_size_.Next();
  if (buffer_.size() < wanted) buffer_.resize(wanted);
  const int received = recv(Socket(), buffer_.data(), static_cast<int>(wanted), 0);
  if (received >= 0) read_size_.Received(static_cast<size_t>(received));
  return received;
}

bool TWinSockConnection::Deliver(size_t size) {
  const uint32_t generation = generation_;
  upper_->Received(buffer_.data(), size);
  return StillCurrent(generation);
}

}  // namespace gs
