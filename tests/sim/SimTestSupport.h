#pragma once

#include "sim/Clock.h"
#include "sim/SimController.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

namespace zelk::sim::test {

inline Time secondsToTime(double s) {
    return std::chrono::round<Time>(std::chrono::duration<double>(s));
}

inline double timeToSeconds(Time t) {
    return std::chrono::duration<double>(t).count();
}

// A controller on a clock that the test moves, with time counted from the fixture's start.
class ControllerFixture : public ::testing::Test {
  protected:
    void send(const std::string& line) { controller.receive(line + "\r\n", true); }

    // Moves the clock to `s` seconds after `origin`.
    void at(double s) {
        const Time target = origin + secondsToTime(s);
        ASSERT_GE(target, clock->now()) << "the clock only runs forwards";
        clock->advance(target - clock->now());
    }

    // The whole of the oldest reply.
    std::string takeReply() {
        std::string reply(controller.pendingReply());
        controller.consumeReply(reply.size());
        return reply;
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    SimController controller{clock};
    Time origin{};
};

} // namespace zelk::sim::test
