/*
 * Carries the byte stream over a non-blocking POSIX socket, with poll supplying the wait for the
 * connection. open() stores the descriptor in socket_ only once connected, and a failed read or
 * write closes it again, so a stream that broke has to be opened anew.
 */
#include "adapter/TcpStream.h"

#include "adapter/FdWait.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zelk::adapter {

struct TcpStream::Socket {
    int fd;
};

TcpStream::TcpStream(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

TcpStream::~TcpStream() {
    close();
}

bool TcpStream::open(Deadline deadline) {
    // An earlier connection is dropped first, so a failed open leaves the stream closed.
    close();
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int error =
            ::getaddrinfo(host_.c_str(), std::to_string(port_).c_str(), &hints, &found);
        error != 0) {
        openError_ = ::gai_strerror(error);
        return false;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        error = errno;
        // A non-blocking connect normally returns at once with EINPROGRESS. The socket turns
        // writable when the attempt has ended, well or badly, and SO_ERROR then tells which: 0 for
        // connected, otherwise an errno value.
        if (error == EINPROGRESS) {
            pollfd watched{fd, POLLOUT, 0};
            socklen_t size = sizeof error;
            error = ::poll(&watched, 1, msLeft(deadline)) <= 0 ? ETIMEDOUT : 0;
            if (error == 0) {
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            }
        }
    }
    ::freeaddrinfo(found);
    if (error != 0) {
        openError_ = std::strerror(error);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // Each command is one short line that waits for its answer: send it at once.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    socket_ = std::make_unique<Socket>(Socket{fd});
    return true;
}

void TcpStream::close() {
    if (socket_) {
        ::close(socket_->fd);
        socket_.reset();
    }
}

bool TcpStream::isOpen() const {
    return socket_ != nullptr;
}

bool TcpStream::write(std::string_view bytes, Deadline deadline) {
    if (!socket_) {
        return false;
    }
    // A connection that the far end closed still takes a send, which is then lost: look first
    // (without taking what arrived).
    char next = 0;
    // The peek gives 0 once the far end has closed and all it sent was read. A waiting byte gives
    // 1 and a quiet connection -1, and both go on to the send.
    if (::recv(socket_->fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) == 0 ||
        !detail::writeAll(socket_->fd, true, bytes, deadline)) {
        close();
        return false;
    }
    return true;
}

long TcpStream::read(std::string& into, Deadline deadline) {
    if (!socket_) {
        return -1;
    }
    const long got = detail::readSome(socket_->fd, into, deadline);
    // After a negative result isOpen() is false, and reads return -1 until the stream is opened
    // again.
    if (got < 0) {
        close();
    }
    return got;
}

} // namespace zelk::adapter
