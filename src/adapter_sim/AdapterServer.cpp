/*
 * Puts the simulated adapter behind a pseudo-terminal or a loopback TCP port, served by one
 * thread. Each turn of serve() runs queued tasks, lets the adapter run the lines that are due,
 * sends its output, and sleeps in ppoll until the host, the wake pipe or the next due time calls.
 * The mutex is held for the whole turn except the sleep. Other threads change the link by queueing
 * a task and waiting until the server thread has run it.
 */
#include "adapter_sim/AdapterServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace zelk::adapter_sim {
namespace {

constexpr std::size_t kReadChunk = 4096;

[[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// Leaves -1 behind, so a second call does nothing and a negative descriptor can stand for a closed
// one.
void closeFd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Splits a span for ppoll: 1,500,000,000 ns becomes 1 s and 500,000,000 ns. A moment already past
// gives 0, since ppoll rejects a negative time.
timespec untilDue(sim::Time span) {
    const auto ns = std::max(span.count(), std::chrono::nanoseconds::rep{0});
    constexpr std::chrono::nanoseconds::rep kPerSecond = 1'000'000'000;
    return {static_cast<time_t>(ns / kPerSecond), static_cast<long>(ns % kPerSecond)};
}

} // namespace

AdapterServer::AdapterServer(ServerOptions options)
    : options_(std::move(options)), adapter_(std::make_shared<sim::SteadyClock>(), options_.latency,
                                             options_.powerOn, options_.model) {
    // Both ends are non-blocking: a wake must not stall on a full pipe, and draining must stop at
    // an empty one.
    std::array<int, 2> wake{};
    if (::pipe2(wake.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        fail("pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // The destructor does not run when the constructor throws, so the pipe has to be closed here.
    try {
        options_.transport == Transport::Pty ? openPty() : openTcp();
    } catch (...) {
        closeFd(wakeRead_);
        closeFd(wakeWrite_);
        throw;
    }
    // Started last, because the thread uses the descriptors set up above.
    thread_ = std::thread([this] { serve(); });
}

AdapterServer::~AdapterServer() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // The thread may be asleep without a time limit, so it is woken to see stop_. The descriptors
    // are closed only after the join, when it can no longer use them.
    wake();
    thread_.join();
    closePty();
    closeClient();
    closeFd(listener_);
    closeFd(wakeRead_);
    closeFd(wakeWrite_);
}

std::string AdapterServer::where() const {
    const std::lock_guard lock(mutex_);
    return options_.transport == Transport::Pty ? ptyPath_ : "127.0.0.1:" + std::to_string(port_);
}

void AdapterServer::openPty() {
    ptyMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    std::array<char, 128> name{};
    if (ptyMaster_ < 0 || ::grantpt(ptyMaster_) != 0 || ::unlockpt(ptyMaster_) != 0 ||
        ::ptsname_r(ptyMaster_, name.data(), name.size()) != 0) {
        closeFd(ptyMaster_);
        fail("pseudo-terminal");
    }
    ptyPath_ = name.data();
    // No echo and no translation of CR and LF: a serial line carries the bytes as they are.
    // The settings stay with the terminal when this end closes again.
    const int slave = ::open(ptyPath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (slave < 0 || ::tcgetattr(slave, &raw) != 0) {
        if (slave >= 0) {
            ::close(slave);
        }
        closePty();
        fail(ptyPath_);
    }
    ::cfmakeraw(&raw);
    ::tcsetattr(slave, TCSANOW, &raw);
    ::close(slave);
    // Starting from false makes the first host that opens the terminal show up as a change in
    // watchAttachment().
    hostAttached_ = false;
    if (!options_.ptyLink.empty()) {
        // Made beside the link and renamed over it, so the link is never missing on the way.
        const std::string fresh = options_.ptyLink + ".new";
        ::unlink(fresh.c_str());
        if (::symlink(ptyPath_.c_str(), fresh.c_str()) != 0 ||
            ::rename(fresh.c_str(), options_.ptyLink.c_str()) != 0) {
            closePty();
            fail(options_.ptyLink);
        }
    }
}

void AdapterServer::closePty() {
    if (ptyMaster_ >= 0 && !options_.ptyLink.empty()) {
        ::unlink(options_.ptyLink.c_str());
    }
    closeFd(ptyMaster_);
    hostAttached_ = false;
    output_.clear();
}

bool AdapterServer::watchAttachment() {
    // The master side hangs up while no host has the terminal open.
    pollfd master{ptyMaster_, 0, 0};
    ::poll(&master, 1, 0);
    const bool attached = (master.revents & POLLHUP) == 0;
    // Only a change counts: the adapter hears of each opening and closing once, however often this
    // is polled.
    if (attached != hostAttached_) {
        hostAttached_ = attached;
        output_.clear();
        if (attached) {
            adapter_.hostOpened();
        } else {
            ::tcflush(ptyMaster_, TCIOFLUSH); // nothing of this host reaches the next
            adapter_.hostGone();
        }
    }
    return attached;
}

void AdapterServer::openTcp() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener_ < 0) {
        fail("socket");
    }
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options_.tcpPort);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        const std::string what = "127.0.0.1:" + std::to_string(options_.tcpPort);
        closeFd(listener_);
        fail(what);
    }
    // With tcpPort 0 the system picks a free port, so the number comes from getsockname and not
    // from the options.
    port_ = ntohs(address.sin_port);
}

void AdapterServer::closeClient() {
    closeFd(client_);
    output_.clear();
}

void AdapterServer::dropClient() {
    inServerThread([this] {
        closeClient();
        adapter_.hostGone();
    });
}

void AdapterServer::unplug() {
    inServerThread([this] { closePty(); });
}

void AdapterServer::plugIn() {
    inServerThread([this] {
        closePty();
        openPty();
        adapter_.powerCycle();
    });
}

void AdapterServer::wake() const {
    const char byte = 0;
    // The byte's value means nothing. When the pipe is full a wake is already pending, so a failed
    // write loses nothing.
    [[maybe_unused]] const auto written = ::write(wakeWrite_, &byte, 1);
}

// Each task gets the next number: after two earlier ones this is 3, and its caller sleeps until
// tasksRun_ reaches 3. The wait releases the mutex, which the server thread needs to get there.
// Code that runs on the server thread, such as the trace callback, must not call this, as it would
// wait for itself.
void AdapterServer::inServerThread(std::function<void()> task) {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    const std::uint64_t mine = ++tasksQueued_;
    wake();
    done_.wait(lock, [this, mine] { return tasksRun_ >= mine; });
}

void AdapterServer::runTasks() {
    while (!tasks_.empty()) {
        tasks_.front()();
        tasks_.pop_front();
        ++tasksRun_;
    }
    done_.notify_all();
}

// Gives -1 for a terminal that no host has open, so that serve() does not poll its standing
// hang-up and spin.
int AdapterServer::hostFd() const {
    if (ptyMaster_ >= 0) {
        return hostAttached_ ? ptyMaster_ : -1;
    }
    return client_;
}

void AdapterServer::readHost() {
    std::array<char, kReadChunk> chunk{};
    const auto got = ::read(hostFd(), chunk.data(), chunk.size());
    if (got > 0) {
        const std::string_view bytes(chunk.data(), static_cast<std::size_t>(got));
        if (options_.trace) {
            options_.trace(true, bytes);
        }
        adapter_.receive(bytes);
        return;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        return;
    }
    // A TCP client that closed or broke its connection. A host that closed the pseudo-terminal
    // is noticed by watchAttachment on the next turn.
    if (client_ >= 0) {
        closeClient();
        adapter_.hostGone();
    }
}

void AdapterServer::flushOutput() {
    output_ += adapter_.takeOutput();
    const int host = hostFd();
    if (output_.empty() || host < 0) {
        output_.clear(); // nobody to take it: lost, as on a real link
        return;
    }
    // A socket whose peer is gone must fail the send, not raise SIGPIPE.
    const auto sent = client_ >= 0 ? ::send(host, output_.data(), output_.size(), MSG_NOSIGNAL)
                                   : ::write(host, output_.data(), output_.size());
    if (sent > 0) {
        if (options_.trace) {
            options_.trace(false,
                           std::string_view(output_).substr(0, static_cast<std::size_t>(sent)));
        }
        // A short write keeps the rest: if 4 of 10 bytes went out, 6 stay, and serve() asks for
        // POLLOUT to send them on a later turn.
        output_.erase(0, static_cast<std::size_t>(sent));
    }
}

void AdapterServer::serve() {
    // While no host has the terminal open, the master side is looked at this often.
    constexpr sim::Time kAttachPoll = std::chrono::milliseconds(2);
    std::unique_lock lock(mutex_);
    while (!stop_) {
        // Tasks come first, so a descriptor they close or replace is never in the list polled
        // below.
        runTasks();
        const bool detached = ptyMaster_ >= 0 && !watchAttachment();
        adapter_.serve();
        flushOutput();

        const int host = hostFd();
        std::vector<pollfd> watched{{wakeRead_, POLLIN, 0}};
        if (host >= 0) {
            // Input is asked for only while the adapter is ready. Hang-ups and errors are reported
            // even when no event is asked for.
            const auto events = static_cast<short>((adapter_.ready() ? POLLIN : 0) |
                                                   (output_.empty() ? 0 : POLLOUT));
            watched.push_back({host, events, 0});
        } else if (listener_ >= 0 && ptyMaster_ < 0) {
            // The listener is watched only while there is no client, so one host is served at a
            // time and further connections wait in the queue.
            watched.push_back({listener_, POLLIN, 0});
        }
        // When nothing is due and no terminal waits for a host, this stays empty and ppoll sleeps
        // until a descriptor stirs.
        auto next = adapter_.nextEvent();
        if (detached) {
            const sim::Time soon = sim::SteadyClock().now() + kAttachPoll;
            next = next ? std::min(*next, soon) : soon;
        }
        const timespec wait = untilDue(next ? *next - sim::SteadyClock().now() : sim::Time{});

        // Let go for the sleep, so that where() and inServerThread() can take the mutex.
        lock.unlock();
        ::ppoll(watched.data(), watched.size(), next ? &wait : nullptr, nullptr);
        lock.lock();

        if ((watched[0].revents & POLLIN) != 0) {
            std::array<char, 64> drained{};
            // Takes every pending wake at once, as a single turn runs all the queued tasks.
            while (::read(wakeRead_, drained.data(), drained.size()) > 0) {
            }
        }
        if (watched.size() < 2 || watched[1].revents == 0) {
            continue;
        }
        if (watched[1].fd == listener_) {
            client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            const int on = 1;
            if (client_ >= 0) {
                ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                adapter_.hostOpened();
            }
        } else if (watched[1].fd == host && (watched[1].revents & ~POLLOUT) != 0) {
            // Room to write alone needs nothing here, since the next turn flushes. A hang-up comes
            // here too, and the read tells it from data.
            readHost();
        }
    }
}

} // namespace zelk::adapter_sim
