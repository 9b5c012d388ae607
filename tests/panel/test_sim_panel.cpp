#include "Doubles.h"
#include "ListPick.h"
#include "QtPrinters.h"
#include "ShowPanel.h"
#include "panel/ZelkControl.h"
#include "panel/dlgSetPosition.h"
#include "sim/SimBus.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The real panel on the simulated controller. Simulated time runs 10 ms at every pass of the
// event processing, so an awaited move ends within the wait's own loop.
class SimPanelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        panel = zelk::test::showPanel(bus, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        QObject::connect(&ticker, &QTimer::timeout, [this] { clock->advance(10ms); });
        ticker.start(0);
    }
    void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    void move(int button) {
        auto* b = panel->btnMove.at(static_cast<std::size_t>(button));
        QTest::mousePress(b, Qt::LeftButton);
        QTest::mouseRelease(b, Qt::LeftButton);
    }
    zelk::sim::SimController::AxisState axis(int n) { return bus.controller().axis(n); }

    std::shared_ptr<zelk::sim::ManualClock> clock = std::make_shared<zelk::sim::ManualClock>();
    zelk::sim::SimBus bus{clock, 0ms};
    zelk::test::CountingPause pause;
    std::unique_ptr<zelk::panel::ZelkControl> panel;
    QTimer ticker;
    QStringList messages;
};

TEST_F(SimPanelTest, StartsOnAxisOneStopped) {
    EXPECT_EQ(panel->txtStatus->text(), "停止");
    EXPECT_EQ(panel->txtPosition->text(), "0");
}

TEST_F(SimPanelTest, AStepMoveRunsToItsTargetAndUnlocks) {
    click(panel->optMoveStyle[1]);
    panel->txtStep->setText("1500");
    move(0);
    EXPECT_EQ(axis(1).counter, 1500);
    EXPECT_FALSE(axis(1).moving);
    EXPECT_EQ(panel->txtPosition->text(), "1500");
    EXPECT_EQ(panel->txtStatus->text(), "停止");
    EXPECT_TRUE(panel->btnMove[0]->isEnabled());
    EXPECT_FALSE(panel->Timer1->isActive());
    move(1);
    EXPECT_EQ(panel->txtPosition->text(), "0");
}

TEST_F(SimPanelTest, AStepIntoTheLimitStopsThere) {
    click(panel->optMoveStyle[1]);
    panel->txtStep->setText("8000000");
    move(0);
    EXPECT_EQ(panel->txtStatus->text(), "ＣＷリミット検出");
    EXPECT_EQ(axis(1).mechanical, 50000);
    EXPECT_EQ(panel->txtPosition->text(), QString::number(axis(1).counter));
}

TEST_F(SimPanelTest, EveryOriginModeEndsOnTheSensorWithTheCounterAtZero) {
    click(panel->optMoveStyle[2]);
    for (int mode = 0; mode < 6; ++mode) {
        panel->cmbOrg->setCurrentIndex(mode);
        move(mode % 2);
        EXPECT_EQ(axis(1).mechanical, 0) << "ORG " << mode + 1;
        EXPECT_EQ(panel->txtPosition->text(), "0");
        EXPECT_EQ(panel->txtStatus->text(), "原点検出");
        EXPECT_TRUE(panel->txtStep->isEnabled()) << "unlocked in every style";
    }
}

TEST_F(SimPanelTest, AHeldJogMovesUntilTheRelease) {
    ticker.stop(); // simulated time runs only when the test says so
    QTest::mousePress(panel->btnMove[1], Qt::LeftButton);
    clock->advance(300ms);
    QTest::qWait(120);
    EXPECT_EQ(panel->txtStatus->text(), "動作中") << "the 50 ms refresh shows the motion";
    const QString shown = panel->txtPosition->text();
    EXPECT_LT(shown.toInt(), 0);
    QTest::mouseRelease(panel->btnMove[1], Qt::LeftButton);
    clock->advance(2s);
    EXPECT_FALSE(axis(1).moving) << "the stop command brought it to rest";
    EXPECT_LT(axis(1).counter, shown.toInt());
    EXPECT_GT(axis(1).mechanical, -50000);
    EXPECT_FALSE(panel->Timer1->isActive());
}

TEST_F(SimPanelTest, AxesWithoutStageOrSelectionSaySo) {
    zelk::test::pickEntry(panel->cmbAxis, 4);
    EXPECT_EQ(panel->txtStatus->text(), "ステージ未接続");
    zelk::test::pickEntry(panel->cmbAxis, 5);
    EXPECT_EQ(panel->txtStatus->text(), "軸選択不可能");
}

TEST_F(SimPanelTest, PositionSetChangesTheCounterAndLaterMovesAgree) {
    QTimer::singleShot(0, [] {
        auto* d = qobject_cast<zelk::panel::dlgSetPosition*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->txtNewPosition->setText("-250");
        QTest::mouseClick(d->OKButton, Qt::LeftButton);
    });
    click(panel->btnSetPosition);
    EXPECT_EQ(panel->txtPosition->text(), "-250");
    const auto mechanical = axis(1).mechanical;
    click(panel->optMoveStyle[1]);
    move(0);
    EXPECT_EQ(panel->txtPosition->text(), "-150");
    EXPECT_EQ(axis(1).mechanical, mechanical + 100);
}

TEST_F(SimPanelTest, NoDeviceAtAnotherAddress) {
    zelk::test::pickEntry(panel->cmbAddress, 3);
    EXPECT_EQ(panel->txtStatus->text(), "デバイスが見つかりません");
    zelk::test::pickEntry(panel->cmbAddress, 31);
    EXPECT_EQ(panel->txtStatus->text(), "GPIB接続エラー");
    zelk::test::pickEntry(panel->cmbAddress, 7);
    EXPECT_EQ(panel->txtStatus->text(), "停止");
}

} // namespace
