// The time model of the controller's moves, driven by a hand-moved clock. All moves here use
// L 100, R 200 and F 1000 unless a row says otherwise: the ramps take 0.2 s at 4500 pulses/s²
// and cover 110 pulses each. Stages start at mechanical 2000 with the counter at 0.
#include "SimTestSupport.h"
#include "gpib/GpibDriver.h"
#include "gpib/ReplyBits.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zelk::sim::test {
namespace {

constexpr double kTolerance = 1e-6; // seconds
constexpr double kJustBefore = -1e-3;
constexpr double kJustAfter = 1e-3;

class SimMotion : public ControllerFixture {
  protected:
    // Steps axis 1 to `position`, lets the move end and polls its request away; the next
    // move's times count from there.
    void placeAt(std::int64_t position) {
        const std::int64_t delta = position - controller.axis(1).mechanical;
        send("A1#L100R200F1000P" + std::to_string(delta < 0 ? -delta : delta) +
             (delta < 0 ? "DG" : "UG"));
        clock->advance(controller.axis(1).moveEnd - clock->now());
        ASSERT_EQ(controller.axis(1).mechanical, position);
        controller.serialPoll();
        origin = clock->now();
    }

    double moveSeconds() { return timeToSeconds(controller.axis(1).moveEnd - origin); }

    // Exactly one service request, and none left after it.
    void expectOneRequest() {
        EXPECT_TRUE(controller.requestingService());
        EXPECT_EQ(controller.serialPoll(), gpib::kStatusByteRqs);
        EXPECT_FALSE(controller.requestingService());
        EXPECT_EQ(controller.serialPoll(), 0);
    }

    // Checks that axis 1 moves until `seconds` (unless it is that late already) and has come
    // to rest at `position` with `status` just after it, requesting service once.
    void expectEnd(double seconds, std::int64_t position, std::uint8_t status) {
        EXPECT_NEAR(moveSeconds(), seconds, kTolerance);
        if (origin + secondsToTime(seconds + kJustBefore) > clock->now()) {
            at(seconds + kJustBefore);
            EXPECT_TRUE(controller.axis(1).moving);
            EXPECT_TRUE(controller.axis(1).status & gpib::kStatusMoving);
            EXPECT_EQ(controller.serialPoll(), 0) << "no request while moving";
        }
        at(seconds + kJustAfter);
        const auto axis = controller.axis(1);
        EXPECT_FALSE(axis.moving);
        EXPECT_EQ(axis.mechanical, position);
        EXPECT_EQ(axis.status, status);
        expectOneRequest();
    }
};

struct StepCase {
    std::string line;
    double seconds;
    std::int64_t end;
    std::uint8_t status;
};

void PrintTo(const StepCase& c, std::ostream* out) {
    *out << c.line;
}

class SimMotionSteps : public SimMotion, public ::testing::WithParamInterface<StepCase> {};

TEST_P(SimMotionSteps, EndOnTargetOrLimitInTime) {
    send(GetParam().line);
    expectEnd(GetParam().seconds, GetParam().end, GetParam().status);
    EXPECT_EQ(controller.axis(1).counter, GetParam().end - SimAxis::kPowerOnPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimMotionSteps,
    ::testing::Values(
        // Too short for both ramps: peaks at sqrt(100² + 4500 * 100) = 678 pulses/s.
        StepCase{"A1#L100R200F1000P100UG", 0.256992444, 2100, 0x00},
        StepCase{"A1#L 100R+200F1000P100UG", 0.256992444, 2100, 0x00},
        // Just long enough for both ramps.
        StepCase{"A1#L100R200F1000P220UG", 0.4, 2220, 0x00},
        // Two ramps and 780 pulses at F.
        StepCase{"A1#L100R200F1000P1000UG", 1.18, 3000, 0x00},
        StepCase{"A1#L100R200F1000P1000DG", 1.18, 1000, 0x00},
        StepCase{"A1#L100R200F1000P2000DG", 2.18, 0, 0x40},
        // A start speed above the drive speed, or no ramp time: the move runs at F.
        StepCase{"A1#L500R200F200P1000UG", 5.0, 3000, 0x00},
        StepCase{"A1#L100R0F1000P1000UG", 1.0, 3000, 0x00},
        // Planned to stop on the limit switch: ramps down onto it.
        StepCase{"A1#L100R200F1000P48000UG", 48.18, 50000, 0x10},
        // A jog runs into the switch at F and stops there at once.
        StepCase{"A1#L100R200F1000P8000000UG", 48.09, 50000, 0x10},
        StepCase{"A1#L100R200F1000P8000000DG", 52.09, -50000, 0x08}));

TEST_F(SimMotion, PositionFollowsTheRampsAndTheCounterFollowsIt) {
    send("A1#L100R200F1000P1000UG");
    const std::vector<std::pair<double, std::int64_t>> samples{
        {0.1, 2032},  // 100 * 0.1 + 4500 * 0.1² / 2 = 32.5 pulses into the ramp
        {0.2, 2110},  // top of the ramp
        {0.59, 2500}, // half way, by symmetry
        {0.98, 2890}, // bottom ramp begins 110 pulses before the target
        {1.08, 2967}, // 32.5 pulses left
    };
    for (const auto& [seconds, position] : samples) {
        SCOPED_TRACE(seconds);
        at(seconds);
        const auto axis = controller.axis(1);
        EXPECT_EQ(axis.mechanical, position);
        EXPECT_EQ(axis.counter, position - SimAxis::kPowerOnPosition);
        EXPECT_EQ(axis.status, gpib::kStatusMoving);
    }
}

struct StopCase {
    std::string line;
    double stopAt;
    double seconds;
    std::int64_t end;
    std::uint8_t status;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.line << " stopped at " << c.stopAt;
}

class SimMotionStops : public SimMotion, public ::testing::WithParamInterface<StopCase> {};

TEST_P(SimMotionStops, StopBrakesToRest) {
    send(GetParam().line);
    at(GetParam().stopAt);
    send("E");
    expectEnd(GetParam().seconds, GetParam().end, GetParam().status);
    EXPECT_EQ(controller.axis(1).counter, GetParam().end - SimAxis::kPowerOnPosition);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SimMotionStops,
    ::testing::Values(
        // At F: a full ramp down, 110 pulses in 0.2 s.
        StopCase{"A1#L100R200F1000P8000000UG", 1.0, 1.2, 2000 + 910 + 110, 0x00},
        StopCase{"A1#L100R200F1000P8000000DG", 1.0, 1.2, 2000 - 910 - 110, 0x00},
        // On the way up at 550 pulses/s: the ramp down mirrors the 32.5 pulses so far.
        StopCase{"A1#L100R200F1000P8000000UG", 0.1, 0.2, 2065, 0x00},
        // Already ramping down: the move ends on its target as planned.
        StopCase{"A1#L100R200F1000P1000UG", 1.1, 1.18, 3000, 0x00},
        // Without ramps the stage stops where it is.
        StopCase{"A1#L100R0F1000P8000000UG", 1.0, 1.0, 3000, 0x00},
        // Braking 90 pulses short of the limit switch: the switch stops the stage.
        StopCase{"A1#L100R200F1000P8000000UG", 48.0, 48.1253578, 50000, 0x10},
        // An origin return that is stopped keeps its counter.
        StopCase{"A1#L100R200F1000OG", 1.0, 1.2, 2000 + 910 + 110, 0x00}));

TEST_F(SimMotion, StopHaltsEveryAxisAndNothingWhenAllRest) {
    send("E");
    EXPECT_FALSE(controller.requestingService());

    send("A1#L100R200F1000P8000000UG");
    send("A2#L100R200F1000P8000000DG");
    at(1.0);
    send("E");
    at(1.2 + kJustAfter);
    EXPECT_FALSE(controller.axis(1).moving);
    EXPECT_FALSE(controller.axis(2).moving);
    EXPECT_EQ(controller.axis(1).mechanical, 3020);
    EXPECT_EQ(controller.axis(2).mechanical, 980);
    expectOneRequest();
}

TEST_F(SimMotion, MoveOnAMovingAxisIsIgnored) {
    send("A1#L100R200F1000P1000UG");
    at(0.5);
    send("A1#L100R200F1000P100DG");
    send("A1#L100R200F1000OG");
    send("A2#L100R200F1000P1000UG"); // another axis is free to move
    EXPECT_TRUE(controller.axis(2).moving);
    expectEnd(1.18, 3000, 0x00);
}

TEST_F(SimMotion, EveryMoveRequestsServiceEvenWithoutTravel) {
    send("A1#L100R200F1000P0UG");
    expectOneRequest();
    EXPECT_EQ(controller.axis(1).mechanical, 2000);

    // On a limit switch a move towards it ends at once; away from it the stage moves.
    placeAt(50000);
    send("A1#L100R200F1000P100UG");
    expectOneRequest();
    EXPECT_EQ(controller.axis(1).mechanical, 50000);
    send("A1#L100R200F1000P100DG");
    expectEnd(0.256992444, 49900, 0x00);
}

TEST_F(SimMotion, PositionSetDoesNotMoveTheStage) {
    send("A1#S-250");
    send("A1#L100R200F1000P100UG");
    at(1.0);
    EXPECT_EQ(controller.axis(1).counter, -150);
    EXPECT_EQ(controller.axis(1).mechanical, 2100);
}

// The route of an origin return: where the stage is at the given times (seconds from the
// start of the return), and when it comes to rest on the sensor.
struct OriginCase {
    int mode;
    std::int64_t start;
    std::vector<std::pair<double, std::int64_t>> route;
    double seconds;
};

void PrintTo(const OriginCase& c, std::ostream* out) {
    *out << "mode " << c.mode << " from " << c.start;
}

class SimMotionOrigin : public SimMotion, public ::testing::WithParamInterface<OriginCase> {};

TEST_P(SimMotionOrigin, EndsOnTheSensorWithTheCounterAtZero) {
    const OriginCase& c = GetParam();
    if (c.start != SimAxis::kPowerOnPosition) {
        placeAt(c.start);
    }
    send("A1#S777");
    send("A1*M1" + std::to_string(c.mode));
    send("A1#L100R200F1000OG");
    for (const auto& [seconds, position] : c.route) {
        SCOPED_TRACE(seconds);
        at(seconds + kJustAfter);
        const auto axis = controller.axis(1);
        EXPECT_EQ(axis.mechanical, position);
        EXPECT_TRUE(axis.moving);
        EXPECT_EQ(controller.serialPoll(), 0) << "one request for the whole return";
    }
    expectEnd(c.seconds, 0, 0x40);
    EXPECT_EQ(controller.axis(1).counter, 0);
}

// Legs: 2000 -> 50000 takes 48.18 s, 50000 -> 0 50.18 s, 2000 -> 0 2.18 s, -3000 -> 0 3.18 s,
// -3000 -> -50000 47.18 s; the back-off of 500 pulses 0.68 s and the creep back at L 5 s.
INSTANTIATE_TEST_SUITE_P(
    Table, SimMotionOrigin,
    ::testing::Values(OriginCase{1, 2000, {{48.18, 50000}}, 98.36}, OriginCase{2, 2000, {}, 2.18},
                      OriginCase{3, 2000, {{48.18, 50000}, {98.36, 0}, {99.04, -500}}, 104.04},
                      OriginCase{4, 2000, {{2.18, 0}, {2.86, 500}}, 7.86},
                      OriginCase{5, 2000, {{48.18, 50000}, {98.36, 0}, {99.04, 500}}, 104.04},
                      OriginCase{6, 2000, {{2.18, 0}, {2.86, -500}}, 7.86},
                      OriginCase{1, -3000, {}, 3.18},
                      OriginCase{2, -3000, {{47.18, -50000}}, 97.36},
                      OriginCase{3, -3000, {{3.18, 0}, {3.86, -500}}, 8.86},
                      OriginCase{6, -3000, {{47.18, -50000}, {97.36, 0}, {98.04, -500}}, 103.04}));

TEST_F(SimMotion, TheLimitShowsWhileAnOriginSearchTurnsOnIt) {
    send("A1#L100R200F1000OG"); // mode 1 searches CW from the CW side of the sensor
    at(48.18 + kJustAfter);
    EXPECT_EQ(controller.axis(1).status, gpib::kStatusMoving | gpib::kStatusOnCwLimit);
}

} // namespace
} // namespace zelk::sim::test
