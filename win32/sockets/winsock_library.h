// Windows Sockets started for as long as an object of this class lives.
#pragma once

namespace gs {

class TWinSockLibrary {
 public:
  TWinSockLibrary();
  ~TWinSockLibrary();
  TWinSockLibrary(const TWinSockLibrary&) = delete;
  TWinSockLibrary& operator=(const TWinSockLibrary&) = delete;

  // The WSAStartup error, 0 when the library is ready.
  int StartError() const { return start_error_; }

 private:
  int start_error_;
};

}  // namespace gs
