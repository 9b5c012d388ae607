#include "adapter/AdapterProtocol.h"

#include <algorithm>
#include <array>

namespace zelk::adapter {
namespace {

constexpr int kMinReadTimeoutMs = 1;
constexpr int kMaxReadTimeoutMs = 3000;

bool needsEscape(char c) {
    return c == '\r' || c == '\n' || c == kEscape || c == '+';
}

} // namespace

std::string dataLine(std::string_view bytes) {
    std::string line;
    line.reserve(bytes.size() * 2 + 1);
    for (const char c : bytes) {
        if (needsEscape(c)) {
            line += kEscape;
        }
        line += c;
    }
    line += kHostEnd;
    return line;
}

int readTimeoutMs(int timeoutCode) {
    // The time of each code from 1 (10 µs) to 17 (1000 s), in whole milliseconds.
    static constexpr std::array<int, 18> kCodeMs{kMaxReadTimeoutMs,
                                                 0,
                                                 0,
                                                 0,
                                                 0,
                                                 1,
                                                 3,
                                                 10,
                                                 30,
                                                 100,
                                                 300,
                                                 1000,
                                                 3000,
                                                 10000,
                                                 30000,
                                                 100000,
                                                 300000,
                                                 1000000};
    const auto index = static_cast<std::size_t>(std::clamp(timeoutCode, 0, 17));
    return std::clamp(kCodeMs[index], kMinReadTimeoutMs, kMaxReadTimeoutMs);
}

} // namespace zelk::adapter
