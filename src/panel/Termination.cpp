#include "panel/Termination.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <utility>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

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

#ifndef _WIN32
constexpr std::array<int, 3> kSignals{SIGTERM, SIGINT, SIGHUP};
std::array<int, 2> signalPipe{-1, -1};

extern "C" void onTerminationSignal(int signal) {
    // Only async-signal-safe work here: one byte into the pipe, errno left as it was.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}
#endif

} // namespace

TerminationWatch::TerminationWatch() {
#ifndef _WIN32
    if (::pipe2(signalPipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(signalPipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
#endif
}

TerminationWatch::~TerminationWatch() {
#ifndef _WIN32
    if (!notifier_) {
        return;
    }
    for (const int signal : kSignals) {
        ::signal(signal, SIG_DFL);
    }
    notifier_.reset();
    ::close(signalPipe[0]);
    ::close(signalPipe[1]);
    signalPipe = {-1, -1};
#endif
}

int TerminationWatch::pendingSignal() {
#ifndef _WIN32
    unsigned char byte = 0;
    if (notifier_ && ::read(signalPipe[0], &byte, 1) == 1) {
        return byte;
    }
#endif
    return 0;
}

void TerminationWatch::readSignal() {
    if (const int signal = pendingSignal(); signal != 0) {
        emit terminationRequested(signal);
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
