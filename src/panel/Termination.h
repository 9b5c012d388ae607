#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QSocketNotifier;

namespace zelk::panel {

// Turns SIGTERM, SIGINT and SIGHUP (a logout, a closed terminal, `kill`, a shutdown) into a
// signal of the event loop, so that the program can stop the axis and close the connection
// before it ends. The handler itself only writes the signal's number into a pipe.
class TerminationWatch final : public QObject {
    Q_OBJECT

  public:
    TerminationWatch();
    TerminationWatch(const TerminationWatch&) = delete;
    TerminationWatch& operator=(const TerminationWatch&) = delete;
    ~TerminationWatch() override;

    // A signal that arrived before the event loop could deliver it; 0 when none did.
    int pendingSignal();
    // The program's exit status after a termination signal.
    static int exitStatus(int signal) { return 128 + signal; }

  signals:
    void terminationRequested(int signal);

  private:
    void readSignal();

    std::unique_ptr<QSocketNotifier> notifier_;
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
