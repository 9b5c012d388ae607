#include "HostEnd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

namespace zelk::adapter_sim::test {

HostEnd HostEnd::openDevice(const std::string& path) {
    return HostEnd(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
}

HostEnd HostEnd::connectTcp(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return HostEnd(-1);
    }
    return HostEnd(fd);
}

void HostEnd::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

void HostEnd::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const auto sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        // A terminal is no socket: write to it instead.
        const auto written = sent < 0 ? ::write(fd_, bytes.data(), bytes.size()) : sent;
        if (written <= 0) {
            return;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string HostEnd::receive(std::size_t count, std::chrono::milliseconds quiet) {
    std::string got;
    while (got.size() < count) {
        pollfd watched{fd_, POLLIN, 0};
        if (::poll(&watched, 1, static_cast<int>(quiet.count())) <= 0 ||
            (watched.revents & POLLIN) == 0) {
            break;
        }
        std::array<char, 256> chunk{};
        const auto n = ::read(fd_, chunk.data(), std::min(chunk.size(), count - got.size()));
        if (n <= 0) {
            break;
        }
        got.append(chunk.data(), static_cast<std::size_t>(n));
    }
    return got;
}

bool HostEnd::farEndGone(std::chrono::milliseconds wait) {
    pollfd watched{fd_, POLLIN, 0};
    if (::poll(&watched, 1, static_cast<int>(wait.count())) <= 0) {
        return false;
    }
    if ((watched.revents & (POLLHUP | POLLERR)) != 0) {
        return true;
    }
    char byte = 0;
    return ::read(fd_, &byte, 1) <= 0;
}

} // namespace zelk::adapter_sim::test
