// How the update run waits for what goes on beside it (the threads that read
// files, the proxy's look-ups, the transfers): one wait, during which the
// window program keeps its window live, and once it has been told to end
// (its window closed) it gives up the waits that may be given up.
#pragma once

#include <functional>

namespace gs {

// What a wait does once the program has been told to end.
enum class TOnToldToEnd {
  GiveUp,  // the work waited for is no longer wanted
  GoOn,    // the program still needs it before it ends
};

class TWorkWait {
 public:
  virtual ~TWorkWait() = default;
  // Returns true once done() is true; done is asked again at least every
  // 100 ms and whenever a worker has finished a file or a message came. With GiveUp, returns
  // false as soon as the program has been told to end.
  virtual bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) = 0;
  // Whether the program has been told to end: it then writes nothing more
  // that it could leave for the next run.
  virtual bool ToldToEnd() const = 0;
};

}  // namespace gs
