#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace zelk::adapter {

class ByteStream;

// Where the adapter is: a serial port, or a host with the TCP port of an Ethernet adapter.
struct SerialTarget {
    std::string port;
    bool operator==(const SerialTarget&) const = default;
};
struct TcpTarget {
    static constexpr std::uint16_t kDefaultPort = 1234;
    std::string host;
    std::uint16_t port = kDefaultPort;
    bool operator==(const TcpTarget&) const = default;
};
using AdapterTarget = std::variant<SerialTarget, TcpTarget>;

// What went wrong, as one line to show after the option's name.
struct TargetError {
    std::string text;
};

// Reads the value of the adapter option: a device path (/dev/ttyUSB0) or COMn is a serial
// port; anything else is a host name or IPv4 address with an optional ":port".
std::variant<AdapterTarget, TargetError> parseAdapterTarget(std::string_view text);

// The stream to a target.
std::unique_ptr<ByteStream> streamTo(const AdapterTarget& target);

} // namespace zelk::adapter
