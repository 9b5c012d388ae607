/*
 * Runs the panel against a simulated controller, so status and position come from a stage that
 * moves, brakes and meets its limits instead of from prepared answers. The tests work the window
 * and compare its display with the axis state read from the simulator. That state holds a counter,
 * which can be set, and a mechanical position, which tells where the stage really is. Simulated
 * time is advanced by a ticker, or by the test once it has stopped the ticker.
 */
#include "Controls.h"
#include "Doubles.h"
#include "ListPick.h"
#include "PanelDriving.h"
#include "QtPrinters.h"
#include "SimPanelFixture.h"
#include "panel/ZelkControl.h"
#include "sim/SimBus.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using namespace zelk::test;

namespace {

class SimPanelTest : public SimPanelFixture {
  protected:
    // In the step and origin styles this returns after the move has ended, so the result can be
    // read on the next line.
    void move(int button) { pressAndRelease(*panel, button); }
    // Returns a copy, so the state has to be fetched again after each move.
    zelk::sim::SimController::AxisState axis(int n) { return bus.controller().axis(n); }
};

TEST_F(SimPanelTest, StartsOnAxisOneStopped) {
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "停止");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "0");
}

TEST_F(SimPanelTest, AStepMoveRunsToItsTargetAndUnlocks) {
    chooseMoveStyle(*panel, 1);
    control<QLineEdit>(*panel, "txtStep")->setText("1500");
    move(0);
    EXPECT_EQ(axis(1).counter, 1500);
    EXPECT_FALSE(axis(1).moving);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "1500");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "停止");
    EXPECT_TRUE(moveButton(*panel, 0)->isEnabled());
    EXPECT_FALSE(control<QTimer>(*panel, "Timer1")->isActive());
    // The same step of 1500 in the other direction leads back to 0.
    move(1);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "0");
}

TEST_F(SimPanelTest, AStepIntoTheLimitStopsThere) {
    chooseMoveStyle(*panel, 1);
    // Far more than the stage can travel: it stops at 50000, and the limit has to end the wait
    // just as a reached target does.
    control<QLineEdit>(*panel, "txtStep")->setText("8000000");
    move(0);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "ＣＷリミット検出");
    EXPECT_EQ(axis(1).mechanical, 50000);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), QString::number(axis(1).counter));
}

TEST_F(SimPanelTest, EveryOriginModeEndsOnTheSensorWithTheCounterAtZero) {
    chooseMoveStyle(*panel, 2);
    for (int mode = 0; mode < 6; ++mode) {
        control<QComboBox>(*panel, "cmbOrg")->setCurrentIndex(mode);
        // Alternates the two move buttons, since either one starts the origin return.
        move(mode % 2);
        EXPECT_EQ(axis(1).mechanical, 0) << "ORG " << mode + 1;
        EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "0");
        EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "原点検出");
        EXPECT_TRUE(control<QLineEdit>(*panel, "txtStep")->isEnabled())
            << "unlocked in every style";
    }
}

TEST_F(SimPanelTest, AHeldJogMovesUntilTheRelease) {
    ticker.stop(); // simulated time runs only when the test says so
    QTest::mousePress(moveButton(*panel, 1), Qt::LeftButton);
    // Time is advanced by hand, then the event loop runs for 120 ms, room for two periods of the
    // 50 ms timer, so that the display catches up.
    clock->advance(300ms);
    QTest::qWait(120);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "動作中")
        << "the 50 ms refresh shows the motion";
    const QString shown = control<QLineEdit>(*panel, "txtPosition")->text();
    EXPECT_LT(shown.toInt(), 0);
    QTest::mouseRelease(moveButton(*panel, 1), Qt::LeftButton);
    // The stage brakes after the stop: the panel goes on showing it until it rests.
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "動作中");
    // The release slows the refresh from 50 to 200 ms but keeps it running, because the axis still
    // reports motion. Stopping it here would leave a position on display that the axis then
    // passes.
    EXPECT_TRUE(control<QTimer>(*panel, "Timer1")->isActive());
    EXPECT_EQ(control<QTimer>(*panel, "Timer1")->interval(), 200);
    clock->advance(2s);
    EXPECT_FALSE(axis(1).moving) << "the stop command brought it to rest";
    // The minus jog counts downwards, so braking takes the counter below the value shown before
    // the release.
    EXPECT_LT(axis(1).counter, shown.toInt());
    // Short of the limit at -50000, so it was the stop and not the limit that ended the motion.
    EXPECT_GT(axis(1).mechanical, -50000);
    // Only the next timed refresh can notice the rest, so the event loop has to run until then.
    QTRY_VERIFY_WITH_TIMEOUT(!control<QTimer>(*panel, "Timer1")->isActive(), 5000);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "停止");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), QString::number(axis(1).counter))
        << "the position where the axis came to rest";
}

TEST_F(SimPanelTest, AxesWithoutStageOrSelectionSaySo) {
    pickEntry(control<QComboBox>(*panel, "cmbAxis"), 4);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "ステージ未接続");
    pickEntry(control<QComboBox>(*panel, "cmbAxis"), 5);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "軸選択不可能");
}

TEST_F(SimPanelTest, PositionSetChangesTheCounterAndLaterMovesAgree) {
    enterPosition(*panel, "-250");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "-250");
    // Read after the counter was set to -250. The step of 100 then gives -250 + 100 = -150 on the
    // counter, while the stage moves 100 on from where it stood.
    const auto mechanical = axis(1).mechanical;
    chooseMoveStyle(*panel, 1);
    move(0);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "-150");
    EXPECT_EQ(axis(1).mechanical, mechanical + 100);
}

TEST_F(SimPanelTest, NoDeviceAtAnotherAddress) {
    pickEntry(control<QComboBox>(*panel, "cmbAddress"), 3);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "デバイスが見つかりません");
    // GPIB primary addresses end at 30, so 31 fails as a connection error and not as a missing
    // device. Going back to 7 shows that the panel recovers from both.
    pickEntry(control<QComboBox>(*panel, "cmbAddress"), 31);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "GPIB接続エラー");
    pickEntry(control<QComboBox>(*panel, "cmbAddress"), 7);
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "停止");
}

} // namespace
