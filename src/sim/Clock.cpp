#include "sim/Clock.h"

namespace zelk::sim {

Time SteadyClock::now() const {
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace zelk::sim
