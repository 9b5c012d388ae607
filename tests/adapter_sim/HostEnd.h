#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zelk::adapter_sim::test {

// The host's end of a real pseudo-terminal or loopback TCP connection, with reads bounded in
// time so that a test that goes wrong fails instead of hanging.
class HostEnd {
  public:
    // Opens the device as a serial port is opened; leaves its line settings as they are.
    static HostEnd openDevice(const std::string& path);
    static HostEnd connectTcp(std::uint16_t port);

    HostEnd(HostEnd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostEnd(const HostEnd&) = delete;
    HostEnd& operator=(const HostEnd&) = delete;
    HostEnd& operator=(HostEnd&&) = delete;
    ~HostEnd() { close(); }

    [[nodiscard]] bool isOpen() const { return fd_ >= 0; }
    void close();
    void send(std::string_view bytes);
    // What comes until `count` bytes have come, the far end has gone, or `quiet` has passed
    // without a byte.
    std::string receive(std::size_t count,
                        std::chrono::milliseconds quiet = std::chrono::seconds(3));
    // True when the far end has gone (end of file, an error, or a hang-up) within `wait`.
    bool farEndGone(std::chrono::milliseconds wait = std::chrono::seconds(3));

  private:
    explicit HostEnd(int fd) : fd_(fd) {}
    int fd_;
};

} // namespace zelk::adapter_sim::test
