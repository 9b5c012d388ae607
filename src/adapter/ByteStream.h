#pragma once

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <string_view>

namespace zelk::adapter {

using Deadline = std::chrono::steady_clock::time_point;

// Milliseconds left until the deadline, never negative and never more than an int holds.
inline int msLeft(Deadline deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
            .count();
    return static_cast<int>(std::clamp<decltype(left)>(left, 0, std::numeric_limits<int>::max()));
}

// The byte stream to an adapter: a serial port, a TCP connection, or a script in a test. Every
// call that waits is bounded by its deadline.
class ByteStream {
  public:
    ByteStream() = default;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    virtual ~ByteStream() = default;

    // Opens the stream, closing it first when it is open; false when it cannot be opened, and
    // then openError() says why in the system's words.
    virtual bool open(Deadline deadline) = 0;
    [[nodiscard]] virtual std::string openError() const = 0;
    // The port or host:port, as the operator named it.
    [[nodiscard]] virtual std::string name() const = 0;
    virtual void close() = 0;
    [[nodiscard]] virtual bool isOpen() const = 0;
    // Writes all the bytes; false when they did not all go out by the deadline or the stream
    // failed.
    virtual bool write(std::string_view bytes, Deadline deadline) = 0;
    // Appends what arrives to `into`, waiting until at least one byte has arrived. Returns the
    // number of bytes appended: 0 only once the deadline has passed, -1 when the stream failed.
    virtual long read(std::string& into, Deadline deadline) = 0;
};

} // namespace zelk::adapter
