#pragma once

#include "remote/CommandCore.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string>

namespace zelk::tango {

// The panel as the device reports it: copied on the panel's thread after every refresh, command
// and end of a move, read on TANGO's threads.
struct PanelReading {
    remote::Snapshot shown;
    remote::Activity activity = remote::Activity::Idle;
    std::int32_t axis = 0;
    // The texts of the initial speed, rate and drive speed entries, in that order.
    std::array<std::string, 3> speeds;
    // When the panel last vouched for `shown` (a refresh, or a query that found it fresh).
    std::chrono::steady_clock::time_point checkedAt;
    // How often the panel had stopped (every form of its Stop).
    std::uint64_t stops = 0;
    // False once the panel is closing: nothing is carried to it any more.
    bool open = true;
};

} // namespace zelk::tango
