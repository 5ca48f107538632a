// The settings of the HTTP client component, with the values the updater's
// main window gives them. The updater changes only URL at run time; the
// others are fixed, but for Range, which a download that continues a kept
// part sets, and ProxyFor, which follows the system's proxy settings.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "httpcli/byte_ranges.h"
#include "httpcli/proxy_rules.h"
#include "httpcli/url_parts.h"

namespace gs {

class THttpCliSettings {
 public:
  std::string URL;               // the URL the next get operation fetches
  std::string LocalAddr = "0.0.0.0";  // local address the connection is bound to; "0.0.0.0" binds none
  std::string RequestVer = "1.0";     // version in the request line
  std::string Agent = "Mozilla/3.0123 (compatible)";
  std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  bool NoCache = false;              // true adds "Pragma: no-cache"
  bool FollowRelocation = true;      // answers that carry a Location are followed
  int LocationChangeMaxCount = 5;    // limit of the relocation count
  // Asks every request of the next get operation, relocations included, for
  // the rest of a body only; nullopt asks for whole bodies.
  std::optional<TRangeRequest> Range;
  // The proxy each request goes through, asked for every URL the client
  // connects for (relocations included); nullopt, or no function, connects
  // to the URL's host itself.
  std::function<std::optional<TProxyServer>(const TUrlParts& url)> ProxyFor;

  // Raised once for each header line taken in, the status line included and
  // the empty line that ends the header not. LastHeaderLine() holds the line.
  std::function<void()> OnHeaderData;
  // Raised at the empty line that ends each answer's header, before any of
  // its body is written; Answer() holds the header. A handler may cut the
  // receive stream back or abort the transfer.
  std::function<void()> OnHeaderEnd;
  // Raised for each block of body data once it has been counted and written
  // to the receive stream; a block holds at most 8,190 bytes.
  std::function<void(const char* buffer, int length)> OnDocData;
};

}  // namespace gs
