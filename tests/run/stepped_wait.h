// The run's one wait as the tests of the run layer script it: each pass lets
// the test's world take one step (the scripted time 100 ms on, the network,
// the look-ups beside the run) and asks done() again, until it holds, the
// passes run out, or the program was told to end.
#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include "digest/work_wait.h"
#include "tests/run/scripted_clock.h"

namespace gs::test {

class TSteppedWait : public TWorkWait {
 public:
  // step gets the pass's number within its wait, from 0; with a clock, each
  // pass moves it 100 ms on first.
  TSteppedWait(TScriptedClock* clock, std::function<void(int pass)> step, int most_passes = 100000)
      : clock_(clock), step_(std::move(step)), most_passes_(most_passes) {}

  bool told_to_end = false;
  // The scripted time all waits let pass.
  std::chrono::milliseconds waited{0};
  // Called after each pass's step.
  std::function<void()> each_step;

  bool WaitUntil(const std::function<bool()>& done, TOnToldToEnd on_told_to_end) override {
    for (int pass = 0; pass < most_passes_ && !done(); ++pass) {
      if (told_to_end && on_told_to_end == TOnToldToEnd::GiveUp) return false;
      if (clock_) {
        clock_->now += std::chrono::milliseconds(100);
        waited += std::chrono::milliseconds(100);
      }
      step_(pass);
      if (each_step) each_step();
    }
    return done();
  }
  bool ToldToEnd() const override { return told_to_end; }

 private:
  TScriptedClock* clock_;
  std::function<void(int pass)> step_;
  int most_passes_;
};

}  // namespace gs::test
