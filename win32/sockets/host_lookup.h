// A host lookup that runs while the window stays live: Windows Sockets looks
// the name up on its own and posts a message to a window when it is done.
#pragma once

#include <winsock2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace gs {

class THostLookup {
 public:
  THostLookup();
  ~THostLookup() { Cancel(); }
  THostLookup(const THostLookup&) = delete;
  THostLookup& operator=(const THostLookup&) = delete;

  // Starts looking name up; message goes to window with the lookup's handle
  // as wparam. Returns 0, or the error code when the lookup cannot start.
  int Start(HWND window, UINT message, const std::string& name);
  // True when wparam of a message names the lookup in progress.
  bool IsCurrent(WPARAM wparam) const;
  // Reads the result of the message's lparam and ends the lookup: the
  // host's IPv4 address in network byte order, or no value when the host
  // was not found.
  std::optional<uint32_t> Finish(LPARAM lparam);
  // Stops a lookup in progress; its message, if already posted, no longer
  // names a current lookup.
  void Cancel();

 private:
  HANDLE handle_ = nullptr;
  std::vector<char> buffer_;
};

}  // namespace gs
