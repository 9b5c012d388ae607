#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace zelk::trace {

// Bytes as one line of text: printable ASCII as it is, CR and LF as \r and \n, the quote and
// the backslash escaped, every other byte as \xHH.
std::string escapeBytes(std::string_view bytes);

// A status word in hex with the names of its set bits, highest first: "0x2100 END|CMPL".
std::string statusText(int status);

// The name of an error code ("EABO"), or its number when it has none.
std::string errorName(int error);

// A moment as local date and time in ISO 8601, to the microsecond, with the offset of the
// local time zone: "2026-12-25T13:00:31.123456+09:00".
std::string wallClockText(std::chrono::system_clock::time_point at);

} // namespace zelk::trace
