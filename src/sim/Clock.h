#pragma once

#include <chrono>

namespace zelk::sim {

// A point in time, counted from the clock's own origin.
using Time = std::chrono::nanoseconds;

// Where the simulation reads the time from, so that tests can drive it by hand.
class Clock {
  public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;
    [[nodiscard]] virtual Time now() const = 0;
};

// The monotonic clock of the running program.
class SteadyClock final : public Clock {
  public:
    [[nodiscard]] Time now() const override;
};

// A clock that stands still until a test moves it on.
class ManualClock final : public Clock {
  public:
    [[nodiscard]] Time now() const override { return now_; }
    void advance(Time step) { now_ += step; }

  private:
    Time now_{};
};

} // namespace zelk::sim
