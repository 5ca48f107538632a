// The request the client sends for one URL.
#pragma once

#include <string>
#include <string_view>

#include "httpcli/http_settings.h"
#include "httpcli/url_parts.h"

namespace gs {

// The path as it may stand in the request line: control bytes (CR and LF
// among them), the blank and DEL are percent-encoded, so that no URL can add
// header lines or a second request; so are bytes 0x80 and above and the
// second byte of every Shift-JIS double-byte character, which may be "\" (in
// 表 or ソ) and would be read as a separator by servers that take "\" for
// "/". A server decodes them to the same bytes. Other ASCII, "%" included,
// is sent as written.
std::string RequestTarget(std::string_view path);

// "GET <path> HTTP/<RequestVer>", "Accept: ", "User-Agent: ", "Host: " with
// ":port" unless the port is the scheme's default ("Pragma: no-cache" when
// NoCache is set), "Connection: keep-alive", and the Range lines when Range
// is set, each ended by CR LF, then the empty line.
// Through a proxy (to a server that is not asked through a tunnel) the
// request line names the whole URL: "GET http://host[:port]/path".
std::string BuildRequest(const THttpCliSettings& settings, const TUrlParts& target, bool through_proxy = false);

}  // namespace gs
