/*
 * Checks what the lists, the move style options and the stop and close buttons send on the bus and
 * show in the window. The panel starts connected to address 7. Choosing a board or an address
 * takes the old connection offline and opens a new one, while choosing an axis talks over the
 * connection that exists. Address 9 has no listener on the fake bus and puts the panel into its
 * unconnected state. Many checks compare the whole call log in order, so a superfluous call fails
 * them too.
 */
#include "ListPick.h"
#include "PanelFixture.h"

#include <QPalette>

using namespace zelk::test;

namespace {

using SelectionTest = PanelFixture;

// The device, handle 17, goes offline before its board, handle 16, and then both are opened again.
// The 7 in ibdev and ibln is the chosen address.
const Strings kReopenSeven{
    "ibonl(17,0)", "ibonl(16,0)", "ibfind(\"GPIB0\")", "ibconfig(16,7,0)", "ibdev(0,7,0,11,1,5130)",
    "ibln(17,7,0)"};

TEST_F(SelectionTest, ChoosingTheSameAddressAgainReopensAndReselects) {
    auto& p = started();
    // The entry is already current, so the panel has to react to the choice itself and not to a
    // change of index. The new connection needs the axis designator again before the refresh.
    pickEntry(control<QComboBox>(p, "cmbAddress"), 7);
    EXPECT_EQ(bus.log(), concat({kReopenSeven, {"ibwrt(17,\"A1\\r\\n\")"}, refreshCalls()}));
}

TEST_F(SelectionTest, AnAddressWithoutDeviceLeavesThePanelUnconnected) {
    auto& p = started();
    pickEntry(control<QComboBox>(p, "cmbAddress"), 9);
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "デバイスが見つかりません");
    // The fixture records pauses, so a change in how long the panel goes on looking for a silent
    // device shows up here.
    EXPECT_EQ(pause.pauses.size(), 10U);
    bus.clear();
    pickEntry(control<QComboBox>(p, "cmbAxis"), 2);
    EXPECT_EQ(bus.count(), 0U) << "no connection: the axis choice sends nothing";
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "デバイスが見つかりません");
}

TEST_F(SelectionTest, ChoosingABoardReopensWithBothListsPositions) {
    auto& p = started();
    pickEntry(control<QComboBox>(p, "cmbBoardNumber"), 2);
    // The sequence ends at ibfind: without a board, neither ibconfig nor ibdev is tried.
    EXPECT_EQ(bus.log(), (Strings{"ibonl(17,0)", "ibonl(16,0)", "ibfind(\"GPIB2\")"}));
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "GPIBボードがありません");
}

TEST_F(SelectionTest, ChoosingAnAxisSendsItsDesignatorAndRefreshes) {
    auto& p = started();
    control<QComboBox>(p, "cmbAxis")->setFocus();
    // Each key press counts as a choice of its own, so passing axis 2 on the way to axis 3 sends
    // A2 and refreshes that axis as well.
    QTest::keyClick(control<QComboBox>(p, "cmbAxis"), Qt::Key_Down);
    QTest::keyClick(control<QComboBox>(p, "cmbAxis"), Qt::Key_Down);
    EXPECT_EQ(bus.log(), concat({{"ibwrt(17,\"A2\\r\\n\")"},
                                 refreshCalls(2),
                                 {"ibwrt(17,\"A3\\r\\n\")"},
                                 refreshCalls(3)}));
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "停止");
}

// What one move style must look like: which inputs are enabled and the captions of move buttons 0
// and 1.
struct StyleCase {
    int option;
    bool stepEnabled;
    bool originEnabled;
    const char* plus;
    const char* minus;
};

TEST_F(SelectionTest, MoveStylesSwitchCaptionsAndInputs) {
    auto& p = started();
    // A disabled input is painted in the button colour and an enabled one in the base colour. The
    // line edit is checked through its Base role, the combo box through its Button role.
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor window = QApplication::palette().color(QPalette::Base);
    auto* step = control<QLineEdit>(p, "txtStep");
    auto* origin = control<QComboBox>(p, "cmbOrg");
    step->setText("250");
    // The order enters the origin style from both other styles and leaves it to both, so its
    // captions have to be set and taken back each way.
    const StyleCase cases[] = {
        {1, true, false, "移動（＋）＞", "＜（－）移動"},
        {2, false, true, "原点復帰開始", "原点復帰開始"},
        {0, false, false, "移動（＋）＞", "＜（－）移動"},
        {2, false, true, "原点復帰開始", "原点復帰開始"},
        {1, true, false, "移動（＋）＞", "＜（－）移動"},
    };
    for (const StyleCase& c : cases) {
        QTest::mouseClick(moveStyleOption(p, c.option), Qt::LeftButton);
        EXPECT_EQ(moveButton(p, 0)->text(), c.plus) << c.option;
        EXPECT_EQ(moveButton(p, 1)->text(), c.minus) << c.option;
        EXPECT_EQ(step->isEnabled(), c.stepEnabled) << c.option;
        EXPECT_EQ(step->palette().color(QPalette::Base), c.stepEnabled ? window : face);
        EXPECT_EQ(origin->isEnabled(), c.originEnabled) << c.option;
        EXPECT_EQ(origin->palette().color(QPalette::Button), c.originEnabled ? window : face);
        // The typed step and the chosen origin mode survive every switch, even while their field
        // is disabled.
        EXPECT_EQ(step->text(), "250");
        EXPECT_EQ(origin->currentIndex(), 0);
    }
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SelectionTest, StopSendsTheStopCommandAndRefreshes) {
    auto& p = started();
    // Index 3 is axis 4. Setting it from code sends no A4, which is why the expected log starts
    // with E.
    control<QComboBox>(p, "cmbAxis")->setCurrentIndex(3); // the stop command carries no designator
    answer(4, static_cast<char>(0x80), 0x10, "50000");
    QTest::mouseClick(control<QPushButton>(p, "btnStop"), Qt::LeftButton);
    EXPECT_EQ(bus.log(), concat({{"ibwrt(17,\"E\\r\\n\")"}, refreshCalls(4)}));
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "ＣＷリミット検出");
    EXPECT_EQ(control<QLineEdit>(p, "txtPosition")->text(), "50000");
}

TEST_F(SelectionTest, StopWithoutConnectionSendsNothingAndReportsTheSendError) {
    auto& p = started();
    pickEntry(control<QComboBox>(p, "cmbAddress"), 9); // nobody listens there
    control<QLineEdit>(p, "txtPosition")->setText("0");
    bus.clear();
    // Started by hand so that the check below proves the stop ends the refresh even when sending
    // fails. The position preset to 0 shows that no failed read overwrites it.
    control<QTimer>(p, "Timer1")->start(50);
    QTest::mouseClick(control<QPushButton>(p, "btnStop"), Qt::LeftButton);
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_FALSE(awaitsMove(p));
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "ＧＰＩＢ送信エラー発生");
    EXPECT_EQ(control<QLineEdit>(p, "txtPosition")->text(), "0");
}

TEST_F(SelectionTest, CloseButtonStopsTakesTheConnectionOfflineAndCloses) {
    auto& p = started();
    QTest::mouseClick(control<QPushButton>(p, "btnClose"), Qt::LeftButton);
    // The button sends the stop even when the axis is idle, unlike a plain close(), which at idle
    // only takes the connection offline.
    EXPECT_EQ(bus.log(),
              concat({{"ibwrt(17,\"E\\r\\n\")"}, refreshCalls(), {"ibonl(17,0)", "ibonl(16,0)"}}));
    EXPECT_FALSE(p.isVisible());
}

TEST_F(SelectionTest, CloseIsRefusedWhileAMoveIsAwaited) {
    auto& p = started();
    chooseMoveStyle(p, 1);
    bus.requestAtWait = 1;
    bool tried = false;
    bus.onCall = [&](const FakeDriver::Call& call) {
        // One attempt is enough. The flag is asserted after the move, since a callback that never
        // ran would otherwise pass unnoticed.
        if (call.fn == "ibwait" && !std::exchange(tried, true)) {
            const std::size_t before = bus.count();
            EXPECT_FALSE(p.close());
            EXPECT_TRUE(p.isVisible());
            // A refused close must leave the bus alone: a stop or an offline call here would break
            // the move being awaited.
            EXPECT_EQ(bus.count(), before);
        }
    };
    pressAndRelease(p, 0);
    ASSERT_TRUE(tried);
    bus.onCall = nullptr;
    bus.clear();
    EXPECT_TRUE(p.close());
    EXPECT_EQ(bus.log(), (Strings{"ibonl(17,0)", "ibonl(16,0)"}));
}

TEST_F(SelectionTest, NumberCheckOnADisabledFieldSelectsButKeepsTheFocus) {
    auto& p = started();
    auto* step = control<QLineEdit>(p, "txtStep");
    auto* initialSpeed = control<QLineEdit>(p, "txtLSpeed");
    auto* stop = control<QPushButton>(p, "btnStop");
    step->setText("-1");
    stop->setFocus();
    // The step field is disabled in the style the panel starts with, so it cannot take the focus,
    // but its text is selected all the same. The speed field below is enabled and gets both.
    EXPECT_FALSE(p.NumberCheck(zelk::controller::Entry::Step, 0, 8000000));
    EXPECT_EQ(QApplication::focusWidget(), stop);
    EXPECT_EQ(step->selectedText(), "-1");
    initialSpeed->setText("12a");
    EXPECT_FALSE(p.NumberCheck(zelk::controller::Entry::InitialSpeed, 10, 9999));
    EXPECT_EQ(QApplication::focusWidget(), initialSpeed);
    EXPECT_EQ(initialSpeed->selectedText(), "12a");
}

} // namespace
