#pragma once

#include "adapter_sim/Adapter.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zelk::adapter_sim {

enum class Transport {
    Pty, // a pseudo-terminal, as a USB adapter's virtual serial port
    Tcp, // a loopback TCP port, as an Ethernet adapter's port 1234
};

struct ServerOptions {
    Transport transport = Transport::Pty;
    // Where a pseudo-terminal's device is also found, by a symbolic link that follows it when
    // it is plugged in again; empty for none.
    std::string ptyLink;
    std::uint16_t tcpPort = 0; // 0: any free port
    std::chrono::nanoseconds latency = std::chrono::milliseconds(1);
    Settings powerOn;
    Model model;
    // Sees the bytes on the host's side: from the host (true) and to it (false). Called on the
    // server's thread with the adapter locked.
    std::function<void(bool fromHost, std::string_view bytes)> trace;
};

// The emulated adapter served to a host on its own thread, with real blocking I/O on the host's
// side: a pseudo-terminal that a host may close and open as often as it likes (the adapter sees
// each open, as a USB adapter sees its port opened), or a TCP port on 127.0.0.1 that serves one
// client at a time; further clients wait in the queue until the present one is gone.
class AdapterServer {
  public:
    // Opens the transport and starts serving; throws std::runtime_error when it cannot.
    explicit AdapterServer(ServerOptions options);
    ~AdapterServer();
    AdapterServer(const AdapterServer&) = delete;
    AdapterServer& operator=(const AdapterServer&) = delete;

    // The pseudo-terminal's device ("/dev/pts/5"), or "127.0.0.1:PORT".
    [[nodiscard]] std::string where() const;
    [[nodiscard]] std::uint16_t tcpPort() const { return port_; }

    // The Ethernet adapter drops its client: the connection closes under the host.
    void dropClient();
    // The USB adapter is unplugged: its device and the link to it go away.
    void unplug();
    // ... and plugged in again: a new device, the link made to point at it, the adapter
    // powered up with its saved settings.
    void plugIn();

    // Runs `f` on the adapter, the server's thread held off meanwhile.
    template <class F> auto withAdapter(F f) {
        const std::lock_guard lock(mutex_);
        return f(adapter_);
    }

  private:
    void serve();
    void runTasks();
    void inServerThread(std::function<void()> task);
    void openPty();
    void closePty();
    void openTcp();
    void closeClient();
    // The host's end: the pseudo-terminal while a host has it open, else the TCP client; -1
    // while there is none.
    [[nodiscard]] int hostFd() const;
    void readHost();
    // Notices a host opening or closing the pseudo-terminal; true while one has it open.
    bool watchAttachment();
    void flushOutput();
    void wake() const;

    ServerOptions options_;
    Adapter adapter_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::function<void()>> tasks_;
    std::uint64_t tasksRun_ = 0;
    std::uint64_t tasksQueued_ = 0;
    bool stop_ = false;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int ptyMaster_ = -1;
    bool hostAttached_ = false; // a host has the pseudo-terminal open
    std::string ptyPath_;
    int listener_ = -1;
    int client_ = -1;
    std::uint16_t port_ = 0;
    std::string output_; // answers that the host's side has not yet taken
    std::thread thread_;
};

} // namespace zelk::adapter_sim
