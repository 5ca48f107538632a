// The clock of the run's waits and pauses: the system's steady clock in the
// program, a scripted one in the tests.
#pragma once

#include <chrono>

namespace gs {

class TRunClock {
 public:
  using TTime = std::chrono::steady_clock::time_point;
  virtual ~TRunClock() = default;
  virtual TTime Now() const = 0;
};

// The system's steady clock.
class TSteadyRunClock : public TRunClock {
 public:
  TTime Now() const override { return std::chrono::steady_clock::now(); }
};

}  // namespace gs
