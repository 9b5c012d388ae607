#include "PanelFixture.h"

#include <QMessageBox>
#include <QTimer>

using namespace zelk::test;

namespace {

// A jog must not outlive the hold: every way a hold can end without its release stops the
// jog once, and the late release then does nothing more.
struct HoldCase {
    const char* name;
    std::function<void(zelk::panel::ZelkControl&)> endHold;
};

class HoldLostTest : public PanelFixture, public ::testing::WithParamInterface<HoldCase> {};

TEST_P(HoldLostTest, InContinuousStyleTheJogStopsOnce) {
    auto& p = started();
    QTest::mousePress(moveButton(p, 0), Qt::LeftButton);
    ASSERT_EQ(bus.lines(), Strings{"A1#L100R200F1000P8000000UG"});
    bus.clear();
    GetParam().endHold(p);
    EXPECT_EQ(bus.lines(), kStopAndRefresh);
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    bus.clear();
    moveButton(p, 0)->setEnabled(true);
    moveButton(p, 0)->show();
    QTest::mouseRelease(moveButton(p, 0), Qt::LeftButton);
    EXPECT_EQ(bus.count(), 0U) << "the late release does nothing more";
}

TEST_P(HoldLostTest, InStepStyleNothingStarts) {
    auto& p = started();
    QTest::mouseClick(moveStyleOption(p, 1), Qt::LeftButton);
    QTest::mousePress(moveButton(p, 1), Qt::RightButton);
    bus.clear();
    GetParam().endHold(p);
    moveButton(p, 1)->setEnabled(true);
    moveButton(p, 1)->show();
    QTest::mouseRelease(moveButton(p, 1), Qt::RightButton);
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_FALSE(awaitsMove(p));
}

void sendTo(QWidget* w, QEvent::Type type) {
    QEvent event(type);
    QApplication::sendEvent(w, &event);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HoldLostTest,
    ::testing::Values(
        HoldCase{"ButtonHidden",
                 [](auto& p) { moveButton(p, 0)->hide(), moveButton(p, 1)->hide(); }},
        HoldCase{"ButtonDisabled",
                 [](auto& p) {
                     moveButton(p, 0)->setEnabled(false), moveButton(p, 1)->setEnabled(false);
                 }},
        HoldCase{"WindowBlocked", [](auto& p) { sendTo(&p, QEvent::WindowBlocked); }},
        HoldCase{"WindowDeactivated", [](auto& p) { sendTo(&p, QEvent::WindowDeactivate); }},
        HoldCase{"GrabTaken",
                 [](auto& p) {
                     sendTo(moveButton(p, 0), QEvent::UngrabMouse);
                     sendTo(moveButton(p, 1), QEvent::UngrabMouse);
                 }},
        HoldCase{"FocusTaken", [](auto& p) { control<QLineEdit>(p, "txtRate")->setFocus(); }}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PanelFixture, LeavingAndReenteringWhileHeldIsNoRelease) {
    auto& p = started();
    QTest::mousePress(moveButton(p, 0), Qt::LeftButton);
    QTest::mouseMove(moveButton(p, 0), QPoint(-20, -20));
    QTest::mouseMove(moveButton(p, 0), QPoint(5, 5));
    EXPECT_EQ(bus.lines(), Strings{"A1#L100R200F1000P8000000UG"});
    QTest::mouseRelease(moveButton(p, 0), Qt::LeftButton);
    EXPECT_EQ(bus.lines().at(1), "E");
}

TEST_F(PanelFixture, AModalBoxOnTheJogPressStopsAfterItIsDismissed) {
    auto& p = started();
    p.setMessagePresenter({}); // the real message box
    control<QLineEdit>(p, "txtLSpeed")->setText("9");
    QString title;
    QString text;
    bool sentWhileShown = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->buttons().size(), 1);
        sentWhileShown = bus.count() > 1;
        box->button(QMessageBox::Ok)->click();
    });
    QTest::mousePress(moveButton(p, 0), Qt::LeftButton);
    EXPECT_EQ(text, "初速度が不正です");
    EXPECT_EQ(title, "ZelkControl");
    EXPECT_FALSE(sentWhileShown);
    EXPECT_EQ(p.focusWidget(), control<QLineEdit>(p, "txtLSpeed"))
        << "the wrong entry keeps the window's focus";
    EXPECT_EQ(control<QLineEdit>(p, "txtLSpeed")->selectedText(), "9");
    EXPECT_EQ(bus.lines(), kStopAndRefresh) << "the swallowed release is handled once";
    bus.clear();
    QTest::mouseRelease(moveButton(p, 0), Qt::LeftButton);
    EXPECT_EQ(bus.count(), 0U);
}

} // namespace
