/*
 * Builds the text of one GET request. The path is escaped byte by byte into the request target,
 * and BuildRequest wraps it in the request line and the header lines the settings give. When the
 * request goes through a proxy, the request line names the whole URL.
 */
#include "httpcli/request.h"

#include "core/text.h"

namespace gs {
namespace {

bool MayStandInRequestLine(unsigned char byte) { return byte > 0x20 && byte < 0x7F; }

void AppendPercentEncoded(std::string& target, unsigned char byte) {
  target.push_back('%');
  // Byte 0x5C becomes "%5C": the high nibble, then the low nibble, as upper-case hex.
  target.push_back(UpperHexDigit(byte >> 4));
  target.push_back(UpperHexDigit(byte & 0x0F));
}

}  // namespace

std::string RequestTarget(std::string_view path) {
  std::string target;
  target.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const auto byte = static_cast<unsigned char>(path[i]);
    // A lead byte followed by a trail byte is encoded as a pair and i skips the trail, so a trail
    // byte in the printable range is never sent bare.
    if (IsShiftJisLeadByte(byte) && i + 1 < path.size() &&
        IsShiftJisTrailByte(static_cast<unsigned char>(path[i + 1]))) {
      AppendPercentEncoded(target, byte);
      AppendPercentEncoded(target, static_cast<unsigned char>(path[++i]));
    } else if (MayStandInRequestLine(byte)) {
      target.push_back(static_cast<char>(byte));
    } else {
      AppendPercentEncoded(target, byte);
    }
  }
  return target;
}

std::string BuildRequest(const THttpCliSettings& settings, const TUrlParts& target, bool through_proxy) {
  std::string origin;
  if (through_proxy) {
    origin = target.scheme + "://" + target.host;
    if (target.port != DefaultPort(target.scheme)) origin += ":" + target.port;
  }
  std::string request = "GET " + origin + RequestTarget(target.path) + " HTTP/" + settings.RequestVer + "\r\n";
  request += "Accept: " + settings.Accept + "\r\n";
  request += "User-Agent: " + settings.Agent + "\r\n";
  request += "Host: " + target.host;
  if (target.port != DefaultPort(target.scheme)) request += ":" + target.port;
  request += "\r\n";
  if (settings.NoCache) request += "Pragma: no-cache\r\n";
  // HTTP/1.0's way to ask for the connection to stay open: servers close
  // it after the answer otherwise, and each file would cost a new one.
  request += "Connection: keep-alive\r\n";
  // The Range lines stand before the empty line that ends the header.
  if (settings.Range) request += RangeRequestLines(*settings.Range);
  request += "\r\n";
  return request;
}

}  // namespace gs
