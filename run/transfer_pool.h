// The transfers of a run, several at once: one pool owns them, each with its
// own connection, at most a limit of them busy per server, an idle one kept
// for the server it last served so that its kept connection carries the
// next request there, and idle connections closed when a transfer is needed
// for another server or the run ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/transfer.h"

namespace gs {

class TTransferMaker {
 public:
  virtual ~TTransferMaker() = default;
  // A new transfer object with a connection chain of its own.
  virtual std::unique_ptr<TTransfer> Make() = 0;
};

class TTransferPool {
 public:
  // At most limit transfers are made, and at most limit are busy for one
  // server.
  TTransferPool(TTransferMaker& maker, int limit);

  // A transfer for url's server: the idle one that served it last, a new one,
  // or an idle one of another server with its connection closed; nullptr
  // while the server has limit transfers busy or none is idle.
  TTransfer* Acquire(const std::string& url);
  // The transfer has been finished and is idle again.
  void Release(TTransfer& transfer);
  // Closes the connections the idle transfers keep.
  void CloseIdle();
  int Limit() const { return limit_; }
  int BusyFor(const std::string& url) const;

 private:
  struct TSlot {
    std::unique_ptr<TTransfer> transfer;
    std::string server;  // the server it last served
    bool busy = false;
    uint64_t released = 0;  // when it became idle, in releases
  };
  TSlot* Take(TSlot& slot, const std::string& server);

  TTransferMaker& maker_;
  const int limit_;
  std::vector<TSlot> slots_;
  uint64_t releases_ = 0;
};

}  // namespace gs
