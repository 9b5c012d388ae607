#include "sim/Snapshot.h"

#include <algorithm>
#include <chrono>

namespace zelk::sim {

double AxisSnapshot::speedAt(Time t) const {
    for (const SimAxis::Segment& segment : move) {
        if (t >= segment.start && t < segment.end) {
            return segment.profile.speedAt(
                std::chrono::duration<double>(t - segment.start).count());
        }
    }
    return 0;
}

double AxisSnapshot::topSpeed() const {
    double top = 0;
    for (const SimAxis::Segment& segment : move) {
        top = std::max(top, segment.profile.peakSpeed());
    }
    return top;
}

bool Snapshot::anyMoving() const {
    return std::ranges::any_of(axes, &AxisSnapshot::moving);
}

bool Snapshot::sameState(const Snapshot& other) const {
    return axes == other.axes && requestPending == other.requestPending &&
           lastPoll == other.lastPoll;
}

} // namespace zelk::sim
