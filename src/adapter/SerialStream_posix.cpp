#include "adapter/SerialStream.h"

#include "adapter/FdWait.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace zelk::adapter {

struct SerialStream::Port {
    int fd;
};

SerialStream::SerialStream(std::string portName) : portName_(std::move(portName)) {}

SerialStream::~SerialStream() {
    close();
}

bool SerialStream::open(Deadline /*deadline*/) {
    close();
    const int fd = ::open(portName_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios line{};
    if (fd < 0 || ::tcgetattr(fd, &line) != 0) {
        openError_ = std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    // Raw bytes; a USB adapter ignores the line speed, 115200 suits one that does not. No flow
    // control, which cfmakeraw leaves as an earlier program set it (but for IXON): a port that
    // waits for CTS holds back every write, a stop among them, and one that sends XOFF and XON
    // puts them among the commands.
    ::cfmakeraw(&line);
    line.c_cflag |= CLOCAL | CREAD;
    line.c_cflag &= ~CRTSCTS;
    line.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
    ::cfsetspeed(&line, B115200);
    ::tcsetattr(fd, TCSANOW, &line);
    ::tcflush(fd, TCIOFLUSH); // nothing of an earlier session
    port_ = std::make_unique<Port>(Port{fd});
    return true;
}

void SerialStream::close() {
    if (port_) {
        ::close(port_->fd);
        port_.reset();
    }
}

bool SerialStream::isOpen() const {
    return port_ != nullptr;
}

bool SerialStream::write(std::string_view bytes, Deadline deadline) {
    if (!port_) {
        return false;
    }
    if (!detail::writeAll(port_->fd, false, bytes, deadline)) {
        close();
        return false;
    }
    return true;
}

long SerialStream::read(std::string& into, Deadline deadline) {
    if (!port_) {
        return -1;
    }
    // A device that vanished (a hang-up, EIO) is closed at once.
    const long got = detail::readSome(port_->fd, into, deadline);
    if (got < 0) {
        close();
    }
    return got;
}

} // namespace zelk::adapter
