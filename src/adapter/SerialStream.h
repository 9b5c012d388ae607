#pragma once

#include "adapter/ByteStream.h"

#include <QString>

#include <memory>

class QSerialPort;

namespace zelk::adapter {

// A USB adapter's virtual serial port (/dev/ttyUSB0, COM3), used blocking on the calling
// thread. The port object is made when the stream opens, so that it belongs to the thread that
// uses it and exists only while the port is open.
class SerialStream final : public ByteStream {
  public:
    explicit SerialStream(QString portName);
    ~SerialStream() override;

    bool open(Deadline deadline) override;
    [[nodiscard]] std::string openError() const override { return openError_; }
    [[nodiscard]] std::string name() const override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    bool write(std::string_view bytes, Deadline deadline) override;
    long read(std::string& into, Deadline deadline) override;

  private:
    std::string openError_;
    QString portName_;
    std::unique_ptr<QSerialPort> port_;
};

} // namespace zelk::adapter
