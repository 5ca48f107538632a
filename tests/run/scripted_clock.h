// A clock of the run whose time the test sets, for the tests of pauses,
// time bounds and ages.
#pragma once

#include <chrono>

#include "run/run_clock.h"

namespace gs::test {

class TScriptedClock : public TRunClock {
 public:
  TTime Now() const override { return now; }
  TTime now{std::chrono::hours(1)};
};

}  // namespace gs::test
