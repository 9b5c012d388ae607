#pragma once

#include "adapter/ByteStream.h"

#include <string>
#include <string_view>

// The blocking waits that the serial port and the TCP stream share on POSIX systems, on a
// descriptor opened without blocking: a read that may wait polls first, one that may not only
// reads, so that each costs the fewest calls.
namespace zelk::adapter::detail {

// Writes all the bytes; false when they did not all go out by the deadline or the descriptor
// failed. A socket's send must not raise SIGPIPE when the peer is gone.
bool writeAll(int fd, bool socket, std::string_view bytes, Deadline deadline);

// Appends what has arrived, waiting for at least one byte until the deadline: the count, 0
// once the deadline has passed, -1 when the far end is gone (end of file, a hang-up, an error).
long readSome(int fd, std::string& into, Deadline deadline);

} // namespace zelk::adapter::detail
