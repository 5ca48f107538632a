#include "tests/support/scripted_server.h"

#include <ws2tcpip.h>

#include <chrono>

namespace gs::test {
namespace {

// Started once for the test program; the client starts its own.
struct TWinSockForTests {
  TWinSockForTests() {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
  }
} winsock_for_tests;

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// Waits up to ms for socket to become readable.
bool Readable(SOCKET socket, int ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(socket, &set);
  timeval timeout = {ms / 1000, (ms % 1000) * 1000};
  return select(0, &set, nullptr, nullptr, &timeout) > 0;
}

void SendAll(SOCKET socket, const char* data, size_t size) {
  while (size > 0) {
    const int sent = send(socket, data, static_cast<int>(size), 0);
    if (sent <= 0) return;
    data += sent;
    size -= static_cast<size_t>(sent);
  }
}

}  // namespace

TStep ReadRequest() { return {TStep::kRead, {}, 0, 0}; }
TStep Send(std::string bytes, size_t piece, int delay_ms) { return {TStep::kSend, std::move(bytes), piece, delay_ms}; }
TStep Delay(int ms) { return {TStep::kDelay, {}, 0, ms}; }
TStep Hold() { return {TStep::kHold, {}, 0, 0}; }

std::string Answer(const std::string& status, const std::string& body, const std::string& headers) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

TScriptedServer::TScriptedServer(std::vector<std::vector<TStep>> scripts, uint16_t port) : scripts_(std::move(scripts)) {
  listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = Loopback(port);
  if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(listener_, 8) != 0) {
    closesocket(listener_);
    listener_ = INVALID_SOCKET;
    return;
  }
  int size = sizeof(address);
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { Serve(); });
}

TScriptedServer::~TScriptedServer() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (listener_ != INVALID_SOCKET) closesocket(listener_);
}

std::string TScriptedServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<TRecordedRequest> TScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

void TScriptedServer::Serve() {
  for (int number = 0; !stop_; ) {
    if (!Readable(listener_, 20)) continue;
    SOCKET connection = accept(listener_, nullptr, nullptr);
    if (connection == INVALID_SOCKET) continue;
    ++connections_;
    if (static_cast<size_t>(number) < scripts_.size()) Play(connection, number, scripts_[number]);
    closesocket(connection);
    ++number;
  }
}

void TScriptedServer::Play(SOCKET connection, int number, const std::vector<TStep>& script) {
  std::string buffered;
  for (const TStep& step : script) {
    if (stop_) return;
    switch (step.kind) {
      case TStep::kRead:
        if (!ReadOne(connection, number, buffered)) return;
        break;
      case TStep::kSend: {
        const size_t piece = step.piece == 0 ? step.bytes.size() : step.piece;
        for (size_t at = 0; at < step.bytes.size(); at += piece) {
          SendAll(connection, step.bytes.data() + at, std::min(piece, step.bytes.size() - at));
          if (step.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(step.delay_ms));
        }
        break;
      }
      case TStep::kDelay: std::this_thread::sleep_for(std::chrono::milliseconds(step.delay_ms)); break;
      case TStep::kHold: HoldOpen(connection); return;
      case TStep::kClose: return;
    }
  }
}

bool TScriptedServer::ReadOne(SOCKET connection, int number, std::string& buffered) {
  for (;;) {
    const size_t end = buffered.find("\r\n\r\n");
    if (end != std::string::npos) {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back({number, buffered.substr(0, end + 4)});
      buffered.erase(0, end + 4);
      return true;
    }
    if (stop_) return false;
    if (!Readable(connection, 20)) continue;
    char bytes[4096];
    const int received = recv(connection, bytes, sizeof(bytes), 0);
    if (received <= 0) return false;
    buffered.append(bytes, static_cast<size_t>(received));
  }
}

void TScriptedServer::HoldOpen(SOCKET connection) {
  while (!stop_) {
    if (!Readable(connection, 20)) continue;
    char byte;
    if (recv(connection, &byte, 1, 0) <= 0) return;
  }
}

uint16_t UnusedPort() {
  SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address = Loopback(0);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  int size = sizeof(address);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
  closesocket(probe);
  return ntohs(address.sin_port);
}

}  // namespace gs::test
