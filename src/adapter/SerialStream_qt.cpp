#include "adapter/SerialStream.h"

#include "adapter/StreamWait.h"

#include <QSerialPort>

#include <utility>

// The serial port through Qt, where the POSIX descriptor is not to be had (Windows). The port
// object is made when the stream opens, so that it belongs to the thread that uses it.
namespace zelk::adapter {

struct SerialStream::Port : QSerialPort {};

SerialStream::SerialStream(std::string portName) : portName_(std::move(portName)) {}

SerialStream::~SerialStream() = default;

bool SerialStream::open(Deadline /*deadline*/) {
    close();
    port_ = std::make_unique<Port>();
    port_->setPortName(QString::fromStdString(portName_));
    // A USB adapter ignores the line settings; these suit one that does not.
    port_->setBaudRate(QSerialPort::Baud115200);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        openError_ = port_->errorString().toStdString();
        port_.reset();
        return false;
    }
    // A device that vanished (unplugged: a hang-up, EIO) stays readable for ever; closed at
    // once, it costs nothing while the panel is idle, and the next write opens it again.
    QObject::connect(
        port_.get(), &QSerialPort::errorOccurred, port_.get(),
        [port = static_cast<QSerialPort*>(port_.get())](QSerialPort::SerialPortError error) {
            if (error == QSerialPort::ResourceError || error == QSerialPort::ReadError) {
                port->close();
            }
        });
    return true;
}

void SerialStream::close() {
    if (port_) {
        port_->close();
        port_.reset();
    }
}

bool SerialStream::isOpen() const {
    return port_ && port_->isOpen();
}

bool SerialStream::write(std::string_view bytes, Deadline deadline) {
    if (!isOpen()) {
        return false;
    }
    // A read's wait that timed out may have left its error behind.
    if (port_->error() == QSerialPort::TimeoutError) {
        port_->clearError();
    }
    return detail::writeAll(*port_, bytes, deadline) && port_->error() == QSerialPort::NoError;
}

long SerialStream::read(std::string& into, Deadline deadline) {
    if (!isOpen()) {
        return -1;
    }
    // A wait that times out leaves its error behind; only a lost port counts as a failure.
    return detail::readSome(*port_, into, deadline, [this] {
        const QSerialPort::SerialPortError error = port_->error();
        if (error == QSerialPort::TimeoutError) {
            port_->clearError();
            return true;
        }
        return port_->isOpen() && error == QSerialPort::NoError;
    });
}

} // namespace zelk::adapter
