// The settings of the HTTP client component, with the values the updater's
// main window gives them. The updater changes only URL at run time; the
// others are fixed. There is no proxy: the client always connects to the
// URL's host itself.
#pragma once

#include <functional>
#include <string>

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

  // Raised once for each header line taken in, the status line included and
  // the empty line that ends the header not. LastHeaderLine() holds the line.
  std::function<void()> OnHeaderData;
  // Raised for each block of body data once it has been counted and written
  // to the receive stream; a block holds at most 8,190 bytes.
  std::function<void(const char* buffer, int length)> OnDocData;
};

}  // namespace gs
