#include "adapter/TcpStream.h"

#include "adapter/StreamWait.h"

#include <QTcpSocket>

#include <utility>

// The TCP connection through Qt, where the POSIX descriptor is not to be had (Windows). The
// socket is made when the stream opens, so that it belongs to the thread that uses it.
namespace zelk::adapter {

struct TcpStream::Socket : QTcpSocket {};

TcpStream::TcpStream(std::string host, std::uint16_t port) : host_(std::move(host)), port_(port) {}

TcpStream::~TcpStream() = default;

bool TcpStream::open(Deadline deadline) {
    close();
    socket_ = std::make_unique<Socket>();
    socket_->connectToHost(QString::fromStdString(host_), port_);
    if (!socket_->waitForConnected(msLeft(deadline))) {
        openError_ = socket_->errorString().toStdString();
        socket_.reset();
        return false;
    }
    // Each command is one short line that waits for its answer: send it at once.
    socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
}

void TcpStream::close() {
    if (socket_) {
        socket_->abort();
        socket_.reset();
    }
}

bool TcpStream::isOpen() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

bool TcpStream::write(std::string_view bytes, Deadline deadline) {
    // A connection that the far end closed still takes a write, which is then lost: let the
    // socket see a close that has arrived (what arrived stays in its buffer).
    if (socket_) {
        socket_->waitForReadyRead(0);
    }
    return isOpen() && detail::writeAll(*socket_, bytes, deadline);
}

long TcpStream::read(std::string& into, Deadline deadline) {
    if (!socket_) {
        return -1;
    }
    return detail::readSome(*socket_, into, deadline, [this] { return isOpen(); });
}

} // namespace zelk::adapter
