// Reason phrases of the failures the client finds itself, and their status
// codes. A caller shows them after the status code.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace gs {

inline constexpr int kClientFailureStatus = 404;      // the client's own failures, but one:
inline constexpr int kNotImplementedStatus = 501;     // a scheme other than "http"

inline constexpr char kCantResolveText[] = "can't resolve hostname to IP address";
inline constexpr char kAbortedText[] = "Connection aborted on request";
// The detail of "can't connect: " for a URL whose port is not a plain number.
inline constexpr char kBadPortText[] = "port is not a number from 1 to 65535";

// Protocol "<scheme>" not implemented
std::string ProtocolNotImplementedText(std::string_view scheme);
// "<description> (Error #<code>)" for a failed connection attempt.
std::string WinSockFailureText(int error_code);
// "can't connect: <detail>" for a lookup or connection that cannot even start.
std::string CantConnectText(std::string_view detail);

// "proxy <host:port>: <text>" for a failure on the way to the proxy.
std::string ThroughProxyText(std::string_view proxy, std::string_view text);
// The reason phrase of a proxy's 407: the login it asks for cannot be given.
std::string ProxyLoginText(std::string_view proxy, std::string_view reason_phrase);

// "<what> longer than <limit> bytes" for a part of an answer over its limit
// (http_limits.h).
std::string TooLongText(std::string_view what, size_t limit);

}  // namespace gs
