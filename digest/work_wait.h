// How the thread that needs a digest waits for the threads that read files:
// the window program keeps its window live meanwhile and gives up the wait
// when it is told to end.
#pragma once

#include <functional>

namespace gs {

class TWorkWait {
 public:
  virtual ~TWorkWait() = default;
  // Returns once done() is true; done is asked again at least every 100 ms and
  // whenever a worker has finished a file. Raises EAbort, leaving the work
  // undone, when the program is told to end meanwhile.
  virtual void WaitUntil(const std::function<bool()>& done) = 0;
};

}  // namespace gs
