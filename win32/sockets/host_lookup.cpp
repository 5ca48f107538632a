/*
 * Finds host addresses without blocking the window's thread. StartHostLookup runs LookUp on a
 * detached thread and posts a heap-allocated address vector to the window. TakeHostLookup takes
 * that vector back out of the message's lparam. NumericAddress turns IPv4 and IPv6 literals into
 * addresses directly, with no lookup.
 */
#include "win32/sockets/host_lookup.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstring>
#include <memory>
#include <thread>

#include "httpcli/host_address.h"

namespace gs {
namespace {

std::optional<TPeerAddress> PeerOf(const sockaddr* address) {
  TPeerAddress peer;
  if (address->sa_family == AF_INET) {
    peer.family = TAddressFamily::kIPv4;
    // The four bytes are copied as they lie in sin_addr, in network order.
    std::memcpy(peer.bytes.data(), &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, 4);
    return peer;
  }
  if (address->sa_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
    peer.family = TAddressFamily::kIPv6;
    std::memcpy(peer.bytes.data(), &v6->sin6_addr, 16);
    peer.scope_id = v6->sin6_scope_id;
    return peer;
  }
  return std::nullopt;
}

std::vector<TPeerAddress> LookUp(const std::wstring& name) {
  ADDRINFOW hints = {};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  ADDRINFOW* found = nullptr;
  std::vector<TPeerAddress> addresses;
  // On failure nothing was allocated, so there is nothing to free; the empty vector reads as host
  // not found.
  if (GetAddrInfoW(name.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (const ADDRINFOW* entry = found; entry; entry = entry->ai_next) {
    // Entries of any other family are skipped.
    if (auto peer = PeerOf(entry->ai_addr)) addresses.push_back(*peer);
  }
  FreeAddrInfoW(found);
  return addresses;
}

}  // namespace

int StartHostLookup(HWND window, UINT message, WPARAM tag, const std::wstring& name) {
  try {
    // The thread knows nothing of the connection: an answer that comes
    // after the connection was closed finds a message nobody waits for.
    std::thread([window, message, tag, name] {
      auto addresses = std::make_unique<std::vector<TPeerAddress>>(LookUp(name));
      // Ownership passes to the message only when the post succeeds; otherwise the unique_ptr
      // frees the vector as the thread ends.
      if (PostMessageW(window, message, tag, reinterpret_cast<LPARAM>(addresses.get()))) addresses.release();
    }).detach();
  } catch (const std::system_error&) {
    // A thread that cannot start is reported as a Winsock error code.
    return WSAENOBUFS;
  }
  return 0;
}

std::vector<TPeerAddress> TakeHostLookup(LPARAM lparam) {
  // Adopting the pointer frees the vector here; an lparam of zero gives an empty list.
  std::unique_ptr<std::vector<TPeerAddress>> addresses(reinterpret_cast<std::vector<TPeerAddress>*>(lparam));
  return addresses ? std::move(*addresses) : std::vector<TPeerAddress>{};
}

std::optional<TPeerAddress> NumericAddress(const std::string& host) {
  if (const auto dotted = DottedIPv4(host)) {
    TPeerAddress peer;
    const uint32_t value = *dotted;
    // value >> 24 becomes the first byte, so 0x0A000001 gives 10, 0, 0, 1.
    peer.bytes = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                  static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    return peer;
  }
  // Only text containing a colon can be an IPv6 literal, so names skip InetPtonA.
  if (host.find(':') == std::string::npos) return std::nullopt;
  sockaddr_in6 v6 = {};
  if (InetPtonA(AF_INET6, host.c_str(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    // Going through PeerOf gives the same form as a looked-up address, with scope id 0.
    return PeerOf(reinterpret_cast<const sockaddr*>(&v6));
  }
  return std::nullopt;
}

}  // namespace gs
