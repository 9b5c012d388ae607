/*
 * Drives the panel window against a fake bus driver and checks the calls that go out while an axis
 * jogs, steps or returns to its origin. A jog lasts from mouse press to mouse release, while a
 * step move or origin return starts on the release and then waits inside the same call for the
 * controller's request. Whatever has to happen during that wait is therefore put into bus.onCall
 * or a zero timer before the button is pressed. The expected lists follow the order of the calls,
 * so a step sent too early or too late fails as well.
 */
#include "ListPick.h"
#include "PanelFixture.h"

#include <QTimer>

using namespace zelk::test;

namespace {

class MotionTest : public PanelFixture {
  protected:
    // The log is emptied after the choice, so that at(0) and whole-log comparisons begin with the
    // move itself.
    void chooseStyle(int option) {
        chooseMoveStyle(*panel, option);
        bus.clear();
    }
    // The controller ends the move: a request is asserted and its poll byte has 0x40.
    void endMoveWithRequest(int atWait = 1) { bus.requestAtWait = atWait; }
    // The eleven controls a step move must lock; the vector of eleven true values below has to
    // grow with this list. btnStop is not among them, because it has to stay usable to end a wait.
    std::vector<QWidget*> lockedControls() {
        return controls(*panel, {"cmbBoardNumber", "cmbAddress", "cmbAxis", "optMoveStyle_0",
                                 "optMoveStyle_1", "optMoveStyle_2", "txtStep", "cmbOrg",
                                 "btnMove_0", "btnMove_1", "btnSetPosition"});
    }
};

TEST_F(MotionTest, AJogRunsWhileTheButtonIsHeldWithAnyMouseButton) {
    for (const Qt::MouseButton mouse : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        auto& p = started();
        QTest::mousePress(moveButton(p, 0), mouse);
        // A jog is a move by 8000000, where a step move sends its own P value; the axis runs on
        // until the release sends E.
        EXPECT_EQ(bus.log(), (Strings{kClear, "ibwrt(17,\"A1#L100R200F1000P8000000UG\\r\\n\")"}));
        EXPECT_TRUE(control<QTimer>(p, "Timer1")->isActive());
        // A held jog refreshes every 50 ms, an awaited step move every 200 ms.
        EXPECT_EQ(control<QTimer>(p, "Timer1")->interval(), 50);
        bus.clear();
        QTest::mouseRelease(moveButton(p, 0), mouse);
        EXPECT_EQ(bus.log(), concat({{"ibwrt(17,\"E\\r\\n\")"}, refreshCalls()}));
        EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    }
}

TEST_F(MotionTest, TheMinusButtonJogsDown) {
    auto& p = started();
    QTest::mousePress(moveButton(p, 1), Qt::LeftButton);
    EXPECT_EQ(bus.lines(), (Strings{"A1#L100R200F1000P8000000DG"}));
    QTest::mouseRelease(moveButton(p, 1), Qt::LeftButton);
}

TEST_F(MotionTest, AStepMoveLocksThePanelWaitsForTheRequestAndUnlocks) {
    auto& p = started();
    chooseStyle(1);
    endMoveWithRequest();
    std::vector<bool> lockedDuringWait;
    int interval = 0;
    bool closeEnabled = true;
    // The callback runs inside the driver call, so it sees the panel in the middle of the move.
    // The check for an empty vector keeps the record to the first ibwait; a second one would add
    // eleven more entries.
    bus.onCall = [&](const FakeDriver::Call& call) {
        if (call.fn == "ibwait" && lockedDuringWait.empty()) {
            for (QWidget* w : lockedControls()) {
                lockedDuringWait.push_back(!w->isEnabled());
            }
            // Zero stands for a stopped timer, so the later comparison with 200 proves both that
            // it ran and at what interval.
            interval = control<QTimer>(p, "Timer1")->isActive()
                           ? control<QTimer>(p, "Timer1")->interval()
                           : 0;
            closeEnabled = control<QPushButton>(p, "btnClose")->isEnabled();
            EXPECT_TRUE(awaitsMove(p));
            EXPECT_FALSE(p.close()) << "no close while the move is awaited";
        }
    };
    pressAndRelease(*panel, 0);
    EXPECT_EQ(bus.log(), concat({{kClear, "ibwrt(17,\"A1#L100R200F1000P100UG\\r\\n\")",
                                  "ibwait(0,0)", "ibrsp(17)"},
                                 refreshCalls()}));
    EXPECT_EQ(lockedDuringWait, std::vector<bool>(11, true));
    EXPECT_EQ(interval, 200);
    EXPECT_FALSE(closeEnabled);
    EXPECT_TRUE(p.isVisible());
    for (QWidget* w : lockedControls()) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(control<QPushButton>(p, "btnClose")->isEnabled());
    EXPECT_TRUE(control<QLineEdit>(p, "txtLSpeed")->isEnabled());
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    EXPECT_FALSE(awaitsMove(p));
}

TEST_F(MotionTest, AnOriginReturnFromEitherButtonUnlocksTheStepFieldToo) {
    auto& p = started();
    control<QComboBox>(p, "cmbOrg")->setCurrentIndex(5);
    for (int button : {0, 1}) {
        // Chosen again in each pass because the end of the previous move unlocked the step field,
        // which this style disables.
        chooseStyle(2);
        endMoveWithRequest();
        pressAndRelease(*panel, button, Qt::RightButton);
        EXPECT_EQ(bus.lines().at(0), "A1*M16") << "the move went out";
    }
    EXPECT_TRUE(control<QLineEdit>(p, "txtStep")->isEnabled())
        << "unlocked in every style after the move";
}

TEST_F(MotionTest, WithoutConnectionAStepMoveIsNotAwaited) {
    auto& p = started();
    chooseStyle(1);
    pickEntry(control<QComboBox>(p, "cmbAddress"), 9); // the board is held, nobody listens
    bus.clear();
    // No request is arranged here: the call has to return because the send failed.
    pressAndRelease(*panel, 0);
    EXPECT_EQ(bus.count(), 0U) << "no device: nothing is written, nothing is awaited";
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "ＧＰＩＢ送信エラー発生");
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    for (QWidget* w : controls(p, {"btnMove_0", "cmbBoardNumber", "btnClose"})) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " stays unlocked";
    }
}

TEST_F(MotionTest, StopAndACloseInTheSamePassEndTheProgramWithoutTouchingTheWindow) {
    auto& p = started();
    chooseStyle(1);
    // Queued before the press, since pressAndRelease returns only after the move has ended. Stop
    // and close run in one callback, so the waiting move gets no turn between them.
    QTimer::singleShot(0, &p, [&p] {
        QTest::mouseClick(control<QPushButton>(p, "btnStop"), Qt::LeftButton);
        p.close();
    });
    pressAndRelease(*panel, 0);
    EXPECT_FALSE(p.isVisible());
    const Strings log = bus.log();
    // Guards the iterator arithmetic on the next line, which needs at least two entries.
    ASSERT_GE(log.size(), 2U);
    EXPECT_EQ(Strings(log.end() - 2, log.end()), (Strings{"ibonl(17,0)", "ibonl(16,0)"}))
        << "nothing after the connection went offline";
    EXPECT_FALSE(moveButton(p, 0)->isEnabled()) << "the tail of the move did not run";
}

TEST_F(MotionTest, AWrongStepOnTheDisabledFieldLeavesTheFocusOnTheButton) {
    auto& p = started();
    chooseStyle(2);
    // An origin return does not send the step, yet the field is still checked. setText also works
    // on a disabled field.
    control<QLineEdit>(p, "txtStep")->setText("abc");
    moveButton(p, 0)->setFocus();
    pressAndRelease(*panel, 0);
    EXPECT_EQ(messages, QStringList{"移動量が不正です"});
    EXPECT_EQ(QApplication::focusWidget(), moveButton(p, 0));
    EXPECT_EQ(control<QLineEdit>(p, "txtStep")->selectedText(), "abc");
}

TEST_F(MotionTest, InStepStyleThePressSendsAndShowsNothing) {
    auto& p = started();
    chooseStyle(1);
    control<QLineEdit>(p, "txtLSpeed")->setText("1");
    QTest::mousePress(moveButton(p, 0), Qt::LeftButton);
    // The press sends just the clear; the speeds are checked on the release, which is when the
    // message appears.
    EXPECT_EQ(bus.log(), Strings{kClear});
    EXPECT_TRUE(messages.isEmpty());
    QTest::mouseRelease(moveButton(p, 0), Qt::LeftButton);
    EXPECT_EQ(messages, QStringList{"初速度が不正です"});
}

} // namespace
