#include "adapter/FdWait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace zelk::adapter::detail {
namespace {

constexpr std::size_t kChunk = 4096;

// Waits for `events`; false when the deadline passed or the descriptor failed.
bool await(int fd, short events, Deadline deadline) {
    for (;;) {
        pollfd watched{fd, events, 0};
        const int ready = ::poll(&watched, 1, msLeft(deadline));
        if (ready > 0) {
            return true; // a hang-up or an error shows in the next read or write
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

} // namespace

bool writeAll(int fd, bool socket, std::string_view bytes, Deadline deadline) {
    while (!bytes.empty()) {
        const ssize_t sent = socket ? ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                    : ::write(fd, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR) {
            continue;
        }
        if (sent < 0 && (errno != EAGAIN && errno != EWOULDBLOCK)) {
            return false;
        }
        if (msLeft(deadline) == 0 || !await(fd, POLLOUT, deadline)) {
            return false;
        }
    }
    return true;
}

long readSome(int fd, std::string& into, Deadline deadline) {
    std::array<char, kChunk> chunk{};
    for (;;) {
        if (msLeft(deadline) > 0 && !await(fd, POLLIN, deadline)) {
            return 0;
        }
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got > 0) {
            into.append(chunk.data(), static_cast<std::size_t>(got));
            return static_cast<long>(got);
        }
        if (got == 0) {
            return -1; // the far end closed
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return -1; // EIO: the device vanished
        }
        if (msLeft(deadline) == 0) {
            return 0;
        }
    }
}

} // namespace zelk::adapter::detail
