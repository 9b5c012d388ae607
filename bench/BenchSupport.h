#pragma once

#include "gpib/GpibDriver.h"
#include "sim/SimBus.h"

#include <QLatin1String>
#include <QWidget>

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
// The same for a target that is a count, not a ratio: `counted` says what was counted.
void printCounted(std::string_view figure, double value, std::string_view unit,
                  std::string_view target, std::string_view counted, bool met);
// A figure reported beside the others, without a target.
void printReported(std::string_view figure, double value, std::string_view unit);

// A control of a window by its object name; a benchmark without it would measure nothing.
template <class T> T& control(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr) {
        qFatal("%s has no control named %s", qPrintable(window.objectName()), name);
    }
    return *found;
}

// The panel's benchmarks run without a display unless told otherwise.
void useOffscreenPlatform();

// Runs the event loop for `ms`, asleep while nothing is due, as the panel's own loop does.
void idleFor(int ms);

// A driver that hands every call to another; a benchmark's driver overrides only the calls it
// watches.
class PassThroughDriver : public gpib::GpibDriver {
  public:
    explicit PassThroughDriver(gpib::GpibDriver& inner) : inner_(inner) {}

    int ibfind(const char* name) override { return inner_.ibfind(name); }
    int ibconfig(int ud, int option, int value) override {
        return inner_.ibconfig(ud, option, value);
    }
    int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) override {
        return inner_.ibdev(board, pad, sad, tmo, eot, eos);
    }
    int ibln(int ud, int pad, int sad, short* listener) override {
        return inner_.ibln(ud, pad, sad, listener);
    }
    int ibonl(int ud, int online) override { return inner_.ibonl(ud, online); }
    int ibwrt(int ud, const void* data, long count) override {
        return inner_.ibwrt(ud, data, count);
    }
    int ibrd(int ud, void* buffer, long count) override { return inner_.ibrd(ud, buffer, count); }
    int ibrsp(int ud, char* statusByte) override { return inner_.ibrsp(ud, statusByte); }
    int ibwait(int ud, int mask) override { return inner_.ibwait(ud, mask); }
    int threadIbsta() override { return inner_.threadIbsta(); }
    int threadIberr() override { return inner_.threadIberr(); }

  private:
    gpib::GpibDriver& inner_;
};

// The simulated bus of the simulator program, on the steady clock.
struct SteadySimBus {
    sim::SimBus bus{std::make_shared<sim::SteadyClock>()};
};

// That bus with hooks that see the command lines written and the service-request tests as
// they are made.
class WatchedBus final : private SteadySimBus, public PassThroughDriver {
  public:
    WatchedBus() : PassThroughDriver(bus) {}

    std::function<void(std::string_view bytes)> onWrite;
    std::function<void()> onWait;

    int ibwrt(int ud, const void* data, long count) override;
    int ibwait(int ud, int mask) override;

    sim::SimController& controller() { return bus.controller(); }
};

} // namespace zelk::bench
