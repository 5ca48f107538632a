#include "win32/sockets/host_lookup.h"

#include <cstring>

namespace gs {

THostLookup::THostLookup() : buffer_(MAXGETHOSTSTRUCT) {}

int THostLookup::Start(HWND window, UINT message, const std::string& name) {
  Cancel();
  handle_ = WSAAsyncGetHostByName(window, message, name.c_str(), buffer_.data(), static_cast<int>(buffer_.size()));
  return handle_ ? 0 : WSAGetLastError();
}

bool THostLookup::IsCurrent(WPARAM wparam) const {
  return handle_ != nullptr && reinterpret_cast<HANDLE>(wparam) == handle_;
}

std::optional<uint32_t> THostLookup::Finish(LPARAM lparam) {
  handle_ = nullptr;
  if (WSAGETASYNCERROR(lparam) != 0) return std::nullopt;
  const auto* host = reinterpret_cast<const hostent*>(buffer_.data());
  if (host->h_addrtype != AF_INET || host->h_length != 4 || !host->h_addr_list || !host->h_addr_list[0]) {
    return std::nullopt;
  }
  uint32_t address;
  std::memcpy(&address, host->h_addr_list[0], sizeof(address));
  return address;
}

void THostLookup::Cancel() {
  if (handle_) WSACancelAsyncRequest(handle_);
  handle_ = nullptr;
}

}  // namespace gs
