// The way to each server a transfer goes to (directly, or through which
// proxy), known before the transfer starts so that it never has to be
// worked out while the transfer connects, on the window's thread. The
// program's routes are its proxy policy's (run/proxy_policy.h).
#pragma once

#include <string>

namespace gs {

class TTransferRoutes {
 public:
  virtual ~TTransferRoutes() = default;
  // Without waiting: true once the route to url's server is known;
  // otherwise it is looked up beside the run, whose wait wakes when the
  // look-up ends, and a later call tells.
  virtual bool RouteKnown(const std::string& url) = 0;
};

}  // namespace gs
