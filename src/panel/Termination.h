#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace zelk::panel {

// Turns SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM and SIGPIPE (a logout, a
// closed terminal, Ctrl-\, `kill`, a shutdown, a reader gone) into a signal of the event loop,
// so that the program can stop the axis and close the connection before it ends. The handler
// itself only writes the signal's number into a pipe.
class TerminationWatch final : public QObject {
    Q_OBJECT

  public:
    TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;
    ~TerminationWatch() override;

    // The termination signal received so far, also one that arrived before anybody listened;
    // 0 when none did.
    int pendingSignal();
    // The program's exit status after a termination signal.
    static int exitStatus(int signal) { return 128 + signal; }

  signals:
    void terminationRequested(int signal);

  private:
    void readSignal();
    // Reads what the handler wrote; true when this brought the first signal.
    bool drain();

    std::unique_ptr<QSocketNotifier> notifier_;
    int received_ = 0;
};

// While it lives, a process exit that bypasses the event loop (Qt ends the program through
// exit() when the display connection breaks) runs `stop` first.
class ExitStop {
  public:
    explicit ExitStop(std::function<void()> stop);
    ExitStop(const ExitStop&) = delete;
    ExitStop& operator=(const ExitStop&) = delete;
    ~ExitStop();
};

} // namespace zelk::panel
