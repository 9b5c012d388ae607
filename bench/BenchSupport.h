#pragma once

#include "gpib/GpibDriver.h"
#include "sim/SimBus.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace zelk::bench {

using WallClock = std::chrono::steady_clock;

// Microseconds between two points of the wall clock (or of the simulation's steady clock,
// which counts from the same origin).
double micros(std::chrono::nanoseconds span);
inline std::chrono::nanoseconds sinceEpoch(WallClock::time_point t) {
    return t.time_since_epoch();
}

// The p-th percentile (0 to 100) of the samples, by the nearest rank; 0 for no samples.
double percentile(std::vector<double> samples, double p);
inline double median(std::vector<double> samples) {
    return percentile(std::move(samples), 50);
}

// One line of the benchmark report: a figure beside its target and its ratio to it.
void printFigure(std::string_view figure, double value, std::string_view unit,
                 std::string_view target, double ratio, bool met);

// The panel's benchmarks run without a display unless told otherwise.
void useOffscreenPlatform();

// The simulated bus of the simulator program, on the steady clock, with hooks that see the
// command lines written and the service-request tests as they are made.
class WatchedBus final : public gpib::GpibDriver {
  public:
    WatchedBus() : bus_(std::make_shared<sim::SteadyClock>()) {}

    std::function<void(std::string_view bytes)> onWrite;
    std::function<void()> onWait;

    int ibfind(const char* name) override { return bus_.ibfind(name); }
    int ibconfig(int ud, int option, int value) override {
        return bus_.ibconfig(ud, option, value);
    }
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override {
        return bus_.ibdev(board, pad, sad, tmo, eot, eos);
    }
    int ibln(int ud, int pad, int sad, short* listener) override {
        return bus_.ibln(ud, pad, sad, listener);
    }
    int ibonl(int ud, int online) override { return bus_.ibonl(ud, online); }
    int ibwrt(int ud, const void* data, long count) override;
    int ibrd(int ud, void* buffer, long count) override { return bus_.ibrd(ud, buffer, count); }
    int ibrsp(int ud, char* statusByte) override { return bus_.ibrsp(ud, statusByte); }
    int ibwait(int ud, int mask) override;
    int threadIbsta() override { return bus_.threadIbsta(); }
    int threadIberr() override { return bus_.threadIberr(); }

    sim::SimController& controller() { return bus_.controller(); }

  private:
    sim::SimBus bus_;
};

} // namespace zelk::bench
