// The settings of the HTTP client component, with the values the updater's
// main window gives them. The updater changes only URL, Proxy and ProxyPort
// at run time; the others are fixed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace gs {

enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };

class THttpCliSettings {
 public:
  std::string URL;               // the URL the next get operation fetches
  std::string Proxy;             // empty: connect to the URL's host itself
  std::string ProxyPort = "80";  // no effect without a proxy
  std::string LocalAddr = "0.0.0.0";  // local address the connection is bound to; "0.0.0.0" binds none
  std::string RequestVer = "1.0";     // version in the request line
  std::string Agent = "Mozilla/3.0123 (compatible)";
  std::string Accept = "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*";
  bool NoCache = false;              // true adds "Pragma: no-cache"
  bool FollowRelocation = true;      // answers that carry a Location are followed
  int LocationChangeMaxCount = 5;    // limit of the relocation count
  // The updater needs none of the settings below; they stay at their values
  // and have no effect: the get operation always waits in the user interface
  // thread, sends no credentials, codings or bandwidth limits, and knows no
  // SOCKS server.
  bool MultiThreaded = false;
  unsigned Options = 0;
  int BandwidthLimit = 10000;
  int BandwidthSampling = 1000;
  std::string ContentTypePost = "application/x-www-form-urlencoded";
  std::string SocksServer;
  std::string SocksLevel = "5";
  TSocksAuthentication SocksAuthentication = socksNoAuthentication;

  // Raised once for each header line taken in, the status line included and
  // the empty line that ends the header not. LastHeaderLine() holds the line.
  std::function<void()> OnHeaderData;
  // Raised for each block of body data once it has been counted and written
  // to the receive stream; a block holds at most 8,190 bytes.
  std::function<void(const char* buffer, int length)> OnDocData;
};

}  // namespace gs
