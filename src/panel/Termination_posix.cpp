#include "panel/Termination.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zelk::panel {
namespace {

// Every signal whose default ends the program and that a user, a session or a broken pipe
// sends: each must stop the axis first.
constexpr std::array<int, 8> kSignals{SIGTERM, SIGINT,  SIGHUP,  SIGQUIT,
                                      SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};
std::array<int, 2> signalPipe{-1, -1};

extern "C" void onTerminationSignal(int signal) {
    // Only async-signal-safe work here: one byte into the pipe, errno left as it was.
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

TerminationWatch::TerminationWatch() {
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
}

TerminationWatch::~TerminationWatch() {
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
}

bool TerminationWatch::drain() {
    const int before = received_;
    // The pipe is emptied every time, or its notifier would fire again and again.
    unsigned char byte = 0;
    while (notifier_ && ::read(signalPipe[0], &byte, 1) == 1) {
        if (received_ == 0) {
            received_ = byte;
        }
    }
    return before == 0 && received_ != 0;
}

} // namespace zelk::panel
