#pragma once

// What the panel puts on the recording fake, in the forms the tests compare: command lines
// (FakeDriver::lines and traffic) and driver calls (FakeDriver::log).
#include <initializer_list>
#include <string>
#include <vector>

namespace zelk::test {

using Strings = std::vector<std::string>;

inline Strings concat(std::initializer_list<Strings> parts) {
    Strings out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

// The command lines of one refresh of axis `n`.
inline Strings refreshLines(int n = 1) {
    const std::string a = "A" + std::to_string(n);
    return {a + "?IB", a + "?IA", a + "?S"};
}

// The driver calls of one refresh of axis `n` on the fake's device.
inline Strings refreshCalls(int n = 1) {
    Strings calls;
    for (const std::string& line : refreshLines(n)) {
        calls.push_back("ibwrt(17,\"" + line + "\\r\\n\")");
        calls.push_back(line.ends_with("?S") ? "ibrd(17,256)" : "ibrd(17,4)");
    }
    return calls;
}

// A stop and the refresh that follows it.
inline const Strings kStopAndRefresh = concat({{"E"}, refreshLines()});
// The serial poll with which a press clears a pending request.
inline const std::string kClear = "ibrsp(17)";
// The device, then the board, taken offline.
inline const Strings kOffline{"ibonl(17)", "ibonl(16)"};

} // namespace zelk::test
