#include "ListPick.h"
#include "PanelFixture.h"

#include <QPalette>

using namespace zelk::test;

namespace {

using SelectionTest = PanelFixture;

const Strings kReopenSeven{
    "ibonl(17,0)", "ibonl(16,0)", "ibfind(\"GPIB0\")", "ibconfig(16,7,0)", "ibdev(0,7,0,11,1,5130)",
    "ibln(17,7,0)"};

TEST_F(SelectionTest, ChoosingTheSameAddressAgainReopensAndReselects) {
    auto& p = started();
    pickEntry(p.cmbAddress, 7);
    EXPECT_EQ(bus.log(), concat({kReopenSeven, {"ibwrt(17,\"A1\\r\\n\")"}, refreshCalls()}));
}

TEST_F(SelectionTest, AnAddressWithoutDeviceLeavesThePanelUnconnected) {
    auto& p = started();
    pickEntry(p.cmbAddress, 9);
    EXPECT_EQ(p.txtStatus->text(), "デバイスが見つかりません");
    EXPECT_EQ(p.logic().link.iDevice, 0);
    EXPECT_EQ(pause.pauses.size(), 10U);
    bus.clear();
    pickEntry(p.cmbAxis, 2);
    EXPECT_EQ(bus.count(), 0U) << "no connection: the axis choice sends nothing";
    EXPECT_EQ(p.txtStatus->text(), "デバイスが見つかりません");
}

TEST_F(SelectionTest, ChoosingABoardReopensWithBothListsPositions) {
    auto& p = started();
    pickEntry(p.cmbBoardNumber, 2);
    EXPECT_EQ(bus.log(), (Strings{"ibonl(17,0)", "ibonl(16,0)", "ibfind(\"GPIB2\")"}));
    EXPECT_EQ(p.txtStatus->text(), "GPIBボードがありません");
}

TEST_F(SelectionTest, ChoosingAnAxisSendsItsDesignatorAndRefreshes) {
    auto& p = started();
    p.cmbAxis->setFocus();
    QTest::keyClick(p.cmbAxis, Qt::Key_Down);
    QTest::keyClick(p.cmbAxis, Qt::Key_Down);
    EXPECT_EQ(bus.log(), concat({{"ibwrt(17,\"A2\\r\\n\")"},
                                 refreshCalls(2),
                                 {"ibwrt(17,\"A3\\r\\n\")"},
                                 refreshCalls(3)}));
    EXPECT_EQ(p.txtStatus->text(), "停止");
}

struct StyleCase {
    int option;
    const char* plus;
    const char* minus;
    bool stepEnabled;
    bool originEnabled;
};

TEST_F(SelectionTest, MoveStylesSwitchCaptionsAndInputs) {
    auto& p = started();
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    p.txtStep->setText("250");
    const StyleCase cases[] = {
        {1, "移動（＋）＞", "＜（－）移動", true, false},
        {2, "原点復帰開始", "原点復帰開始", false, true},
        {0, "移動（＋）＞", "＜（－）移動", false, false},
        {2, "原点復帰開始", "原点復帰開始", false, true},
        {1, "移動（＋）＞", "＜（－）移動", true, false},
    };
    for (const StyleCase& c : cases) {
        QTest::mouseClick(p.optMoveStyle.at(static_cast<std::size_t>(c.option)), Qt::LeftButton);
        EXPECT_EQ(p.btnMove[0]->text(), c.plus) << c.option;
        EXPECT_EQ(p.btnMove[1]->text(), c.minus) << c.option;
        EXPECT_EQ(p.txtStep->isEnabled(), c.stepEnabled) << c.option;
        EXPECT_EQ(p.txtStep->palette().color(QPalette::Base), c.stepEnabled ? window : face);
        EXPECT_EQ(p.cmbOrg->isEnabled(), c.originEnabled) << c.option;
        EXPECT_EQ(p.cmbOrg->palette().color(QPalette::Button), c.originEnabled ? window : face);
        EXPECT_EQ(p.txtStep->text(), "250");
        EXPECT_EQ(p.cmbOrg->currentIndex(), 0);
    }
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SelectionTest, StopSendsTheStopCommandAndRefreshes) {
    auto& p = started();
    p.cmbAxis->setCurrentIndex(3); // the stop command carries no designator
    answer(4, static_cast<char>(0x80), 0x10, "50000");
    QTest::mouseClick(p.btnStop, Qt::LeftButton);
    EXPECT_EQ(bus.log(), concat({{"ibwrt(17,\"E\\r\\n\")"}, refreshCalls(4)}));
    EXPECT_TRUE(p.logic().motion.bStopRequest);
    EXPECT_FALSE(p.Timer1->isActive());
    EXPECT_EQ(p.txtStatus->text(), "ＣＷリミット検出");
    EXPECT_EQ(p.txtPosition->text(), "50000");
}

TEST_F(SelectionTest, StopWithoutConnectionSendsNothingButSetsTheFlags) {
    auto& p = started();
    p.logic().link.GpibClose();
    bus.clear();
    p.logic().motion.bMoving = true;
    p.Timer1->start(50);
    QTest::mouseClick(p.btnStop, Qt::LeftButton);
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_TRUE(p.logic().motion.bStopRequest);
    EXPECT_FALSE(p.logic().motion.bMoving);
    EXPECT_FALSE(p.Timer1->isActive());
    EXPECT_EQ(p.txtStatus->text(), "ＧＰＩＢ送信エラー発生");
    EXPECT_EQ(p.txtPosition->text(), "0");
}

TEST_F(SelectionTest, CloseButtonStopsTakesTheConnectionOfflineAndCloses) {
    auto& p = started();
    QTest::mouseClick(p.btnClose, Qt::LeftButton);
    EXPECT_EQ(bus.log(),
              concat({{"ibwrt(17,\"E\\r\\n\")"}, refreshCalls(), {"ibonl(17,0)", "ibonl(16,0)"}}));
    EXPECT_FALSE(p.isVisible());
}

TEST_F(SelectionTest, CloseIsRefusedWhileAMoveIsAwaited) {
    auto& p = started();
    p.logic().motion.bMoving = true;
    EXPECT_FALSE(p.close());
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(bus.count(), 0U);
    p.logic().motion.bMoving = false;
    EXPECT_TRUE(p.close());
    EXPECT_EQ(bus.log(), (Strings{"ibonl(17,0)", "ibonl(16,0)"}));
}

TEST_F(SelectionTest, NumberCheckOnADisabledFieldSelectsButKeepsTheFocus) {
    auto& p = started();
    p.txtStep->setText("-1");
    p.btnStop->setFocus();
    EXPECT_FALSE(p.NumberCheck(p.txtStep, 0, 8000000));
    EXPECT_EQ(QApplication::focusWidget(), p.btnStop);
    EXPECT_EQ(p.txtStep->selectedText(), "-1");
    p.txtLSpeed->setText("12a");
    EXPECT_FALSE(p.NumberCheck(p.txtLSpeed, 10, 9999));
    EXPECT_EQ(QApplication::focusWidget(), p.txtLSpeed);
    EXPECT_EQ(p.txtLSpeed->selectedText(), "12a");
}

} // namespace
