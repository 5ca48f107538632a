// Rules about the host and port of a URL that need no network.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace gs {

// True when a host name can be looked up at all: not empty, nor an IPv6
// literal with nothing between its brackets ("[]"), and free of the bytes
// that may not stand in a request (control bytes, blank, DEL), which would
// otherwise reach the Host line.
bool HostCanBeLookedUp(std::string_view host);

// The address of a dotted IPv4 host such as "127.0.0.1", in host byte order;
// no value for any other text, which then has to be looked up.
std::optional<uint32_t> DottedIPv4(std::string_view host);

// A port written as decimal digits from 1 to 65535; no value for any other
// text (a service name, say).
std::optional<uint16_t> PortNumber(std::string_view port);

}  // namespace gs
