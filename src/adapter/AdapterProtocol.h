#pragma once

#include <string>
#include <string_view>

// The plain-text protocol of GPIB adapters on USB or Ethernet: a host line that starts with
// "++" is a command to the adapter, any other line is data for the addressed device.
namespace zelk::adapter {

// Ends every host line; the adapter strips it and adds nothing of its own (end-of-string 3).
inline constexpr char kHostEnd = '\n';
inline constexpr char kEscape = 27;

// A data line for the device: each CR, LF, ESC and '+' escaped so that the adapter passes it
// on instead of ending the line or taking it as a command, then the host's line end.
std::string dataLine(std::string_view bytes);

// The adapter's read time-out for a device time-out code: the code's time within the
// adapter's range of 1 ms to 3 s; no time-out (code 0) is the longest the adapter allows.
int readTimeoutMs(int timeoutCode);

} // namespace zelk::adapter
