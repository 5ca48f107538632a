// The wait of the application's thread: until the awaited work is done, the
// thread's messages are handed on, so that every window stays live and the
// sockets' events (messages of this thread) drive the transfers; once the
// program has been told to end, the waits that may be given up are.
#pragma once

#include <functional>

#include "digest/work_wait.h"

namespace gs {

class TApplicationWait : public TWorkWait {
 public:
  bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) override;
  bool ToldToEnd() const override;
};

}  // namespace gs
