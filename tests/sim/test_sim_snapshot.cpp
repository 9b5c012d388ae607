// The snapshot an onlooker takes: what the bus would read at that time, without changing it.
// Moves use L 100, R 200 and F 1000: ramps of 0.2 s at 4500 pulses/s².
#include "SimTestSupport.h"
#include "gpib/GpibDriver.h"
#include "gpib/ReplyBits.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zelk::sim::test {
namespace {

using SimSnapshot = ControllerFixture;

TEST_F(SimSnapshot, ReadsWhatTheBusWouldReadAtTheSameTime) {
    // An origin return in mode 4 from +2,000: onto the sensor by 2.18 s, back off to +500 by
    // 2.86 s, creep onto it at L by 7.86 s. Each time is read on a controller that nothing has
    // brought up to date since the move began.
    for (const double seconds : {0.1, 2.5, 2.8, 3.5, 10.0}) {
        SCOPED_TRACE(seconds);
        auto freshClock = std::make_shared<ManualClock>();
        SimController fresh(freshClock);
        fresh.receive("A1*M14\r\nA1#L100R200F1000OG\r\n", true);
        freshClock->advance(secondsToTime(seconds));
        const Snapshot snapshot = fresh.snapshot();
        const AxisSnapshot& seen = snapshot.axes.at(0);
        const SimController::AxisState state = fresh.axis(1);
        EXPECT_EQ(seen.mechanical, state.mechanical);
        EXPECT_EQ(seen.counter, state.counter);
        EXPECT_EQ(seen.moving, state.moving);
        EXPECT_EQ(seen.onOrigin, (state.status & gpib::kStatusOnOrigin) != 0);
        EXPECT_EQ(snapshot.requestPending, fresh.requestingService());
    }
}

TEST_F(SimSnapshot, LeavesTheRequestForTheBus) {
    send("A1#L100R200F1000P1000UG");
    at(0.5);
    EXPECT_FALSE(controller.snapshot().requestPending);
    at(1.2);
    for (int i = 0; i < 3; ++i) {
        const Snapshot snapshot = controller.snapshot();
        EXPECT_TRUE(snapshot.requestPending);
        EXPECT_FALSE(snapshot.axes.at(0).moving);
        EXPECT_EQ(snapshot.axes.at(0).mechanical, 3000);
    }
    EXPECT_FALSE(controller.snapshot().lastPoll.has_value());
    EXPECT_EQ(controller.serialPoll(), gpib::kStatusByteRqs);
    EXPECT_EQ(controller.snapshot().lastPoll, gpib::kStatusByteRqs);
    EXPECT_FALSE(controller.snapshot().requestPending);
    EXPECT_EQ(controller.serialPoll(), 0);
    EXPECT_EQ(controller.snapshot().lastPoll, 0);
}

TEST_F(SimSnapshot, KeepsTheSpeedOfTheWholeMoveThroughAStop) {
    send("A1#L100R200F1000P8000000UG");
    at(1.0);
    send("E");
    at(5.0); // long after the stop, and brought up to date by the poll
    controller.serialPoll();
    const AxisSnapshot axis = controller.snapshot().axes.at(0);
    const std::vector<std::pair<double, double>> speeds{
        {-0.1, 0}, {0.0, 100}, {0.1, 550}, {0.5, 1000}, {0.999, 1000}, {1.1, 550}, {1.3, 0},
    };
    for (const auto& [seconds, speed] : speeds) {
        SCOPED_TRACE(seconds);
        EXPECT_NEAR(axis.speedAt(origin + secondsToTime(seconds)), speed, 1e-6);
    }
    EXPECT_EQ(axis.topSpeed(), 1000);
    ASSERT_FALSE(axis.move.empty());
    EXPECT_EQ(axis.move.front().start, origin);
    EXPECT_NEAR(timeToSeconds(axis.move.back().end - origin), 1.2, 1e-6);
}

TEST_F(SimSnapshot, ShowsSwitchesAndWhichAxesCarryStages) {
    send("A1#L100R200F1000P8000000UG");
    send("A2#L100R200F1000P2000DG");
    at(60);
    const Snapshot snapshot = controller.snapshot();
    struct Expected {
        bool hasStage, selectable, ccw, origin, cw;
    };
    const std::vector<Expected> axes{
        {true, true, false, false, true},   {true, true, false, true, false},
        {true, true, false, false, false},  {true, true, false, false, false},
        {false, true, false, false, false}, {false, false, false, false, false},
    };
    ASSERT_EQ(snapshot.axes.size(), axes.size());
    for (std::size_t i = 0; i < axes.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const AxisSnapshot& seen = snapshot.axes[i];
        EXPECT_EQ(seen.hasStage, axes[i].hasStage);
        EXPECT_EQ(seen.selectable, axes[i].selectable);
        EXPECT_EQ(seen.onCcwLimit, axes[i].ccw);
        EXPECT_EQ(seen.onOrigin, axes[i].origin);
        EXPECT_EQ(seen.onCwLimit, axes[i].cw);
    }
}

TEST_F(SimSnapshot, ListenerHearsEachWriteAndPoll) {
    int heard = 0;
    controller.setInputListener([&heard] { ++heard; });
    send("A1#S100");
    send("A1?S");
    controller.serialPoll();
    EXPECT_EQ(heard, 3);
    (void)controller.snapshot();
    (void)controller.requestingService();
    EXPECT_EQ(heard, 3);
}

} // namespace
} // namespace zelk::sim::test
