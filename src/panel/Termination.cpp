#include "panel/Termination.h"

#include <QSocketNotifier>

#include <cstdlib>
#include <utility>

// What every platform shares; the signals themselves are in Termination_<platform>.cpp.
namespace zelk::panel {
namespace {

// The stop that an exit handler runs; empty while no panel is up.
std::function<void()>& exitStopAction() {
    static std::function<void()> action;
    return action;
}

void runExitStop() {
    // Taken out first: a stop that itself ends in exit() must not run again.
    if (auto action = std::exchange(exitStopAction(), {})) {
        action();
    }
}

} // namespace

int TerminationWatch::pendingSignal() {
    drain();
    return received_;
}

void TerminationWatch::readSignal() {
    // Kept as well as sent: one that arrives while nobody listens yet is found later.
    if (drain()) {
        emit terminationRequested(received_);
    }
}

ExitStop::ExitStop(std::function<void()> stop) {
    // The action exists before the handler is registered, so it is destroyed after it runs.
    exitStopAction() = std::move(stop);
    static const bool registered = std::atexit(runExitStop) == 0;
    (void)registered;
}

ExitStop::~ExitStop() {
    exitStopAction() = {};
}

} // namespace zelk::panel
