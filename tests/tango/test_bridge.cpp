#include "Controls.h"
#include "Doubles.h"
#include "PanelDriving.h"
#include "SimPanelFixture.h"
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"
#include "tango/DeviceState.h"
#include "tango/PanelBridge.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <future>
#include <thread>
#include <tuple>

using namespace std::chrono_literals;
using namespace zelk::test;
using zelk::remote::CommandCore;
using zelk::remote::Refusal;
using zelk::remote::Result;
using zelk::tango::PanelBridge;

namespace {

// The real panel on the simulated controller, with the bridge a device serves from. What a
// TANGO thread does runs on a thread of its own while the panel's thread runs its events.
class BridgeTest : public SimPanelFixture {
  protected:
    void SetUp() override {
        SimPanelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        bridge = std::make_unique<PanelBridge>(panel->commandCore(), "TANGO test/zelk/1");
    }

    // Runs `request` as a TANGO thread would, the panel's events running meanwhile.
    template <class Request> auto fromTango(Request request) {
        auto answer = std::async(std::launch::async, request);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
        return answer.get();
    }
    PanelBridge::Carried moveRelative(std::int32_t pulses, Result& result) {
        return bridge->run(
            [pulses, done = bridge->moveDone()](CommandCore& core, CommandCore::ClientId client) {
                return core.moveRelative(client, pulses, done);
            },
            result);
    }
    Tango::DevState state() {
        return fromTango([this] { return zelk::tango::deviceState(bridge->freshReading()); });
    }
    zelk::sim::SimController::AxisState axis() { return bus.controller().axis(1); }

    std::unique_ptr<PanelBridge> bridge;
};

TEST_F(BridgeTest, TheOperatorsStopEndsARemoteMoveAndTheClientSeesWhereItRests) {
    // The operator presses Stop once the axis is under way; the move's wait runs the click.
    QTimer operatorHand;
    QObject::connect(&operatorHand, &QTimer::timeout, [&] {
        if (axis().counter > 1000) {
            operatorHand.stop();
            QTest::mouseClick(control<QPushButton>(*panel, "btnStop"), Qt::LeftButton);
        }
    });
    operatorHand.start(0);
    const auto accepted = fromTango([&] {
        Result result;
        const auto carried = moveRelative(40000, result);
        // What a client reads right after the command returned.
        return std::make_tuple(carried, result.ok(), zelk::tango::deviceState(bridge->reading()));
    });
    EXPECT_EQ(accepted, std::make_tuple(PanelBridge::Carried::Done, true, Tango::MOVING));

    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == Tango::ON; }, 10000));
    const zelk::tango::PanelReading rest = fromTango([this] { return bridge->freshReading(); });
    EXPECT_FALSE(axis().moving);
    EXPECT_LT(axis().counter, 40000);
    EXPECT_EQ(rest.shown.position, axis().counter);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), QString::number(axis().counter));
}

TEST_F(BridgeTest, AMoveWhileTheOperatorHoldsAJogIsRefusedAndTheDeviceIsDisabled) {
    chooseMoveStyle(*panel, 0);
    QTest::mousePress(moveButton(*panel, 0), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return axis().moving; }, 10000));
    Result refused;
    EXPECT_EQ(fromTango([&] { return moveRelative(100, refused); }), PanelBridge::Carried::Done);
    EXPECT_EQ(refused.refusal, Refusal::JogHeld);
    EXPECT_EQ(state(), Tango::DISABLE);
    QTest::mouseRelease(moveButton(*panel, 0), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return state() == Tango::ON; }, 10000));
}

TEST_F(BridgeTest, ACommandThePanelDoesNotTakeInTimeIsDroppedForGood) {
    Result result;
    auto answer = std::async(std::launch::async, [&] { return moveRelative(100, result); });
    // The panel's thread is held (a long bus call) past the wait of the TANGO thread.
    std::this_thread::sleep_for(PanelBridge::kTakenWithin + 200ms);
    EXPECT_EQ(answer.get(), PanelBridge::Carried::NotTaken);
    QTest::qWait(100);
    EXPECT_EQ(axis().counter, 0);
    EXPECT_FALSE(axis().moving);
    EXPECT_EQ(state(), Tango::ON);
}

TEST_F(BridgeTest, AStopThePanelDoesNotTakeInTimeStillGoesOutWhenItDoes) {
    // Once the axis is under way, a client stops it while the panel's thread is held (a long
    // bus call) past the wait of the TANGO thread; the move's wait runs this.
    std::future<PanelBridge::Carried> stopped;
    QTimer heldPanel;
    QObject::connect(&heldPanel, &QTimer::timeout, [&] {
        if (axis().counter > 1000) {
            heldPanel.stop();
            stopped = std::async(std::launch::async, [this] { return bridge->stop(); });
            std::this_thread::sleep_for(PanelBridge::kTakenWithin + 200ms);
        }
    });
    heldPanel.start(0);
    Result result;
    ASSERT_EQ(fromTango([&] { return moveRelative(40000, result); }), PanelBridge::Carried::Done);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stopped.valid() && !axis().moving; }, 20000))
        << "the stop the client was told of as not taken never reached the controller";
    EXPECT_EQ(stopped.get(), PanelBridge::Carried::NotTaken);
    EXPECT_LT(axis().counter, 40000);
}

TEST_F(BridgeTest, ACommandThatReachesThePanelAfterTheOperatorsStopIsDropped) {
    Result result;
    auto answer = std::async(std::launch::async, [&] { return moveRelative(100, result); });
    // The request waits for the panel's thread, and the operator's Stop comes first.
    std::this_thread::sleep_for(100ms);
    QTest::mouseClick(control<QPushButton>(*panel, "btnStop"), Qt::LeftButton);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return answer.wait_for(0s) == std::future_status::ready; }, 10000));
    EXPECT_EQ(answer.get(), PanelBridge::Carried::Overtaken);
    QTest::qWait(100);
    EXPECT_FALSE(axis().moving);
    EXPECT_EQ(axis().counter, 0);
    // A command sent after the Stop is carried out.
    EXPECT_EQ(fromTango([&] { return moveRelative(100, result); }), PanelBridge::Carried::Done);
    EXPECT_TRUE(result.ok());
}

TEST_F(BridgeTest, ClosingAnswersAWaitingRequestAndCarriesNothingMore) {
    Result result;
    auto answer = std::async(std::launch::async, [&] { return moveRelative(100, result); });
    std::this_thread::sleep_for(100ms);
    bridge->close();
    EXPECT_EQ(answer.get(), PanelBridge::Carried::Closing);
    QTest::qWait(100);
    EXPECT_FALSE(axis().moving);
    EXPECT_EQ(axis().counter, 0);
    EXPECT_EQ(zelk::tango::deviceState(bridge->reading()), Tango::OFF);
    EXPECT_EQ(moveRelative(100, result), PanelBridge::Carried::Closing);
}

} // namespace
