/*
 * Builds the reason phrases of the client's own failures by joining fixed English text with the
 * parts each failure supplies; nothing is kept between calls.
 */
#include "httpcli/failure_texts.h"

#include "httpcli/winsock_errors.h"

namespace gs {

std::string ProtocolNotImplementedText(std::string_view scheme) {
  return "Protocol \"" + std::string(scheme) + "\" not implemented";
}

std::string WinSockFailureText(int error_code) {
  // The system's description comes first, with the decimal code after it.
  return WinSockErrorDesc(error_code) + " (Error #" + std::to_string(error_code) + ")";
}

std::string CantConnectText(std::string_view detail) { return "can't connect: " + std::string(detail); }

std::string TooLongText(std::string_view what, size_t limit) {
  return std::string(what) + " longer than " + std::to_string(limit) + " bytes";
}

std::string ThroughProxyText(std::string_view proxy, std::string_view text) {
  return "proxy " + std::string(proxy) + ": " + std::string(text);
}

// The proxy's own reason phrase stays in front of the explanation.
std::string ProxyLoginText(std::string_view proxy, std::string_view reason_phrase) {
  return std::string(reason_phrase) + " (the proxy " + std::string(proxy) +
         " asks for a login; the game starter cannot log in to a proxy)";
}

}  // namespace gs
