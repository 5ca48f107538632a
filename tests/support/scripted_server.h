// An HTTP server on 127.0.0.1 for the client's tests, run on a thread of the
// test program. Each connection it accepts plays the next script: read a
// request, send exact bytes (split and delayed as told), wait, close. Every
// request is recorded byte for byte with the number of its connection.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gs::test {

struct TStep {
  enum TKind {
    kRead,   // read one request up to its empty line and record it
    kSend,   // send bytes, in pieces of piece bytes (0: whole) with delay_ms after each
    kDelay,  // wait delay_ms
    kHold,   // keep the connection open and silent until the client closes it
    kClose,  // close the connection now
  };
  TKind kind;
  std::string bytes;
  size_t piece = 0;
  int delay_ms = 0;
};

TStep ReadRequest();
TStep Send(std::string bytes, size_t piece = 0, int delay_ms = 0);
TStep Delay(int ms);
TStep Hold();

// "HTTP/1.1 <status>", the header lines, "Content-Length", the empty line
// and the body.
std::string Answer(const std::string& status, const std::string& body, const std::string& headers = "");

struct TRecordedRequest {
  int connection;  // 0 for the first connection accepted
  std::string bytes;
};

class TScriptedServer {
 public:
  // Listens on port (0: any free port) of 127.0.0.1 and plays one script per
  // connection, in the order the connections come. A connection whose
  // script has ended is closed.
  explicit TScriptedServer(std::vector<std::vector<TStep>> scripts, uint16_t port = 0);
  ~TScriptedServer();

  bool Listening() const { return listener_ != INVALID_SOCKET; }
  uint16_t Port() const { return port_; }
  std::string Url(const std::string& path) const;
  std::vector<TRecordedRequest> Requests() const;
  int Connections() const { return connections_; }

 private:
  void Serve();
  void Play(SOCKET connection, int number, const std::vector<TStep>& script);
  bool ReadOne(SOCKET connection, int number, std::string& buffered);
  void HoldOpen(SOCKET connection);

  std::vector<std::vector<TStep>> scripts_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<TRecordedRequest> requests_;
  std::thread thread_;
};

// A port of 127.0.0.1 on which nothing listens.
uint16_t UnusedPort();

}  // namespace gs::test
