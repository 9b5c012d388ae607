/*
 * Declares a byte stream over one TCP connection, to a host and port fixed at construction. Each
 * platform's source defines Socket, which keeps system headers out of here. A null socket_ means
 * closed, so open() must succeed before read() or write() can move bytes.
 */
#pragma once

#include "adapter/ByteStream.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zelk::adapter {

// An Ethernet adapter's TCP connection, used blocking on the calling thread.
class TcpStream final : public ByteStream {
  public:
    TcpStream(std::string host, std::uint16_t port);
    ~TcpStream() override;

    bool open(Deadline deadline) override;
    [[nodiscard]] std::string openError() const override { return openError_; }
    [[nodiscard]] std::string name() const override { return host_ + ":" + std::to_string(port_); }
    void close() override;
    [[nodiscard]] bool isOpen() const override;
    bool write(std::string_view bytes, Deadline deadline) override;
    long read(std::string& into, Deadline deadline) override;

  private:
    struct Socket; // the platform's own
    std::string host_;
    std::uint16_t port_;
    std::string openError_;
    std::unique_ptr<Socket> socket_;
};

} // namespace zelk::adapter
