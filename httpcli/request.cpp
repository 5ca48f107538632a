#include "httpcli/request.h"

namespace gs {
namespace {

bool MayStandInRequestLine(unsigned char byte) { return byte > 0x20 && byte != 0x7F; }

}  // namespace

std::string RequestTarget(std::string_view path) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  std::string target;
  target.reserve(path.size());
  for (unsigned char byte : path) {
    if (MayStandInRequestLine(byte)) {
      target.push_back(static_cast<char>(byte));
    } else {
      target.push_back('%');
      target.push_back(kHexDigits[byte >> 4]);
      target.push_back(kHexDigits[byte & 0x0F]);
    }
  }
  return target;
}

std::string BuildRequest(const THttpCliSettings& settings, const TUrlParts& target) {
  std::string request = "GET " + RequestTarget(target.path) + " HTTP/" + settings.RequestVer + "\r\n";
  request += "Accept: " + settings.Accept + "\r\n";
  request += "User-Agent: " + settings.Agent + "\r\n";
  request += "Host: " + target.host;
  if (target.port != DefaultPort(target.scheme)) request += ":" + target.port;
  request += "\r\n";
  if (settings.NoCache) request += "Pragma: no-cache\r\n";
  request += "\r\n";
  return request;
}

}  // namespace gs
