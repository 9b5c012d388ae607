#pragma once

#include "sim/Clock.h"
#include "sim/SimAxis.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace zelk::sim {

// One axis of the simulated controller as it stands at the snapshot's time.
struct AxisSnapshot {
    bool hasStage;
    bool selectable;
    std::int64_t mechanical;
    std::int64_t counter;
    bool moving;
    bool onCcwLimit;
    bool onOrigin;
    bool onCwLimit;
    // The speed over time of the present move, or of the last one.
    std::vector<SimAxis::Segment> move;

    // The speed at `t` in pulses per second (0 outside the move).
    [[nodiscard]] double speedAt(Time t) const;
    // The highest speed the move was planned to reach.
    [[nodiscard]] double topSpeed() const;

    bool operator==(const AxisSnapshot&) const = default;
};

// What the simulated controller shows to an onlooker at one time: what the bus would read from
// it at that time, taken without bringing it up to date or touching anything the bus sees.
struct Snapshot {
    Time now;
    std::vector<AxisSnapshot> axes; // axis 1 first
    // The SRQ line as the bus would find it now.
    bool requestPending;
    // The status byte the last serial poll read, none before the first.
    std::optional<std::uint8_t> lastPoll;

    [[nodiscard]] bool anyMoving() const;
    // The same picture apart from the time it was taken.
    [[nodiscard]] bool sameState(const Snapshot& other) const;
};

} // namespace zelk::sim
