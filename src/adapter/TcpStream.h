#pragma once

#include "adapter/ByteStream.h"

#include <QString>

#include <cstdint>
#include <memory>

class QTcpSocket;

namespace zelk::adapter {

// An Ethernet adapter's TCP connection, used blocking on the calling thread. The socket is made
// when the stream opens, so that it belongs to the thread that uses it.
class TcpStream final : public ByteStream {
  public:
    TcpStream(QString host, std::uint16_t port);
    ~TcpStream() override;

    bool open(Deadline deadline) override;
    [[nodiscard]] std::string openError() const override { return openError_; }
    [[nodiscard]] std::string name() const override;
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    bool write(std::string_view bytes, Deadline deadline) override;
    long read(std::string& into, Deadline deadline) override;

  private:
    std::string openError_;
    QString host_;
    std::uint16_t port_;
    std::unique_ptr<QTcpSocket> socket_;
};

} // namespace zelk::adapter
