#include "ScriptedPeer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace zelk::test {
namespace {

constexpr int kPollMs = 20;
constexpr char kEscape = 27;

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, kPollMs) > 0;
}

void writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            return;
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

ScriptedPeer ScriptedPeer::onPseudoTerminal(const std::string& link) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        throw std::runtime_error("no pseudo-terminal");
    }
    ScriptedPeer peer(master, false);
    // The driver opens the terminal through a link of this test's own, removed before the
    // terminal closes: its number, once free, may be another process's terminal.
    ::unlink(link.c_str());
    if (::symlink(::ptsname(master), link.c_str()) != 0) {
        throw std::runtime_error("no link to the pseudo-terminal");
    }
    peer.path_ = link;
    peer.link_ = link;
    return peer;
}

ScriptedPeer ScriptedPeer::onLoopback() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("no loopback socket");
    }
    ScriptedPeer peer(listener, true);
    peer.port_ = ntohs(address.sin_port);
    return peer;
}

ScriptedPeer::ScriptedPeer(int fd, bool listening) : fd_(fd), listening_(listening) {}

ScriptedPeer::ScriptedPeer(ScriptedPeer&& other) noexcept
    : answers(std::move(other.answers)), hangUpOn(std::move(other.hangUpOn)),
      fd_(std::exchange(other.fd_, -1)), listening_(other.listening_),
      path_(std::move(other.path_)), link_(std::move(other.link_)), port_(other.port_) {}

ScriptedPeer::~ScriptedPeer() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    hangUp();
}

void ScriptedPeer::hangUp() {
    if (!link_.empty()) {
        ::unlink(link_.c_str());
    }
    if (fd_ >= 0) {
        ::close(std::exchange(fd_, -1));
    }
}

void ScriptedPeer::start() {
    thread_ = std::thread([this] { run(); });
}

std::vector<std::string> ScriptedPeer::lines() {
    const std::lock_guard lock(mutex_);
    return lines_;
}

void ScriptedPeer::run() {
    if (!listening_) {
        if (serve(fd_)) {
            hangUp();
        }
        return;
    }
    while (!stop_) {
        if (!readable(fd_)) {
            continue;
        }
        const int connection = ::accept(fd_, nullptr, nullptr);
        if (connection >= 0) {
            serve(connection);
            ::close(connection);
        }
    }
}

bool ScriptedPeer::serve(int fd) {
    std::string line;
    std::string address = "0";
    bool escaped = false;
    while (!stop_) {
        if (!readable(fd)) {
            continue;
        }
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0) {
            return false;
        }
        for (const char c : std::string_view(chunk, static_cast<std::size_t>(n))) {
            // An escaped LF is data; only a bare one ends the host's line.
            if (c != '\n' || escaped) {
                escaped = !escaped && c == kEscape;
                line += c;
                continue;
            }
            {
                const std::lock_guard lock(mutex_);
                lines_.push_back(line);
            }
            if (line == hangUpOn) {
                return true;
            }
            // The address query answers the address last set, as a tag for the driver.
            if (line.starts_with("++addr ")) {
                address = line.substr(7);
            } else if (line == "++addr") {
                writeAll(fd, address + "\r\n");
            } else if (const auto it = answers.find(line); it != answers.end()) {
                writeAll(fd, it->second);
            }
            line.clear();
        }
    }
    return false;
}

} // namespace zelk::test
