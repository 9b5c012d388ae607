#pragma once

#include "adapter/ByteStream.h"

#include <memory>
#include <string>

namespace zelk::adapter {

// A USB adapter's virtual serial port (/dev/ttyUSB0, COM3), used blocking on the calling
// thread; raw bytes, DTR as the platform sets it when a port opens. Nothing watches the port
// between calls, so a device that vanished costs nothing until the next call, which finds the
// hang-up and closes the port.
class SerialStream final : public ByteStream {
  public:
    explicit SerialStream(std::string portName);
    ~SerialStream() override;

    bool open(Deadline deadline) override;
    [[nodiscard]] std::string openError() const override { return openError_; }
    [[nodiscard]] std::string name() const override { return portName_; }
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    bool write(std::string_view bytes, Deadline deadline) override;
    long read(std::string& into, Deadline deadline) override;

  private:
    struct Port; // the platform's own
    std::string portName_;
    std::string openError_;
    std::unique_ptr<Port> port_;
};

} // namespace zelk::adapter
