#include "PanelFixture.h"

#include <QGroupBox>
#include <QPalette>

using namespace zelk::test;

namespace {

using StartupTest = PanelFixture;

TEST_F(StartupTest, OpensBoardZeroAddressSevenThenSelectsAxisOneAndRefreshes) {
    start();
    EXPECT_EQ(bus.log(), concat({{
                                     // the board is chosen while no address is: no device
                                     "ibfind(\"GPIB0\")",
                                     "ibconfig(16,7,0)",
                                     "ibdev(0,-1,0,11,1,5130)",
                                     // address 7 re-opens, board first released
                                     "ibonl(16,0)",
                                     "ibfind(\"GPIB0\")",
                                     "ibconfig(16,7,0)",
                                     "ibdev(0,7,0,11,1,5130)",
                                     "ibln(17,7,0)",
                                     "ibwrt(17,\"A1\\r\\n\")",
                                 },
                                 refreshCalls()}));
    EXPECT_EQ(control<QLineEdit>(*panel, "txtStatus")->text(), "停止")
        << "the first open's error is overwritten";
    EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), "0");
}

TEST_F(StartupTest, TheSimulatedPanelSaysSoInItsTitle) {
    auto& p = start();
    p.markSimulated();
    EXPECT_EQ(p.windowTitle(), "Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ — シミュレータ");
}

TEST_F(StartupTest, ShowsTheDefaults) {
    auto& p = start();
    EXPECT_EQ(p.windowTitle(), "Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ");
    EXPECT_EQ(p.size(), QSize(450, 343));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    EXPECT_EQ(moveButton(p, 0)->text(), "移動（＋）＞");
    EXPECT_EQ(moveButton(p, 1)->text(), "＜（－）移動");
    EXPECT_EQ(control<QLineEdit>(p, "txtLSpeed")->text(), "100");
    EXPECT_EQ(control<QLineEdit>(p, "txtRate")->text(), "200");
    EXPECT_EQ(control<QLineEdit>(p, "txtSpeed")->text(), "1000");
    EXPECT_EQ(control<QLineEdit>(p, "txtStep")->text(), "100");
    EXPECT_EQ(control<QComboBox>(p, "cmbOrg")->currentText(), "ORG 1");
    EXPECT_EQ(control<QComboBox>(p, "cmbAxis")->currentText(), "Axis1(X)");
    EXPECT_EQ(control<QComboBox>(p, "cmbBoardNumber")->currentText(), "0");
    EXPECT_EQ(control<QComboBox>(p, "cmbAddress")->currentText(), "7");
    EXPECT_TRUE(moveStyleOption(p, 0)->isChecked());
    EXPECT_FALSE(control<QLineEdit>(p, "txtStep")->isEnabled());
    EXPECT_FALSE(control<QComboBox>(p, "cmbOrg")->isEnabled());
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(control<QLineEdit>(p, "txtStep")->palette().color(QPalette::Base), face);
    EXPECT_EQ(control<QComboBox>(p, "cmbOrg")->palette().color(QPalette::Button), face);
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->palette().color(QPalette::Base), face);
    EXPECT_TRUE(control<QLineEdit>(p, "txtStatus")->isReadOnly());
    EXPECT_FALSE(control<QTimer>(p, "Timer1")->isActive());
    EXPECT_EQ(QApplication::focusWidget(), moveButton(p, 1));
}

TEST_F(StartupTest, ControlsStandWhereTheFormPutsThem) {
    auto& p = start();
    const std::pair<const char*, QRect> cases[] = {
        {"txtStatus", {280, 232, 161, 25}}, {"btnMove_0", {360, 280, 81, 57}},
        {"btnMove_1", {208, 280, 81, 57}},  {"btnStop", {288, 280, 73, 57}},
        {"Frame1", {8, 8, 193, 113}},       {"cmbBoardNumber", {96, 16, 89, 20}},
        {"txtStep", {88, 40, 65, 18}},      {"Label10", {157, 48, 33, 17}},
        {"btnClose", {352, 16, 89, 25}},    {"txtPosition", {280, 192, 73, 25}},
    };
    for (const auto& [name, rect] : cases) {
        EXPECT_EQ(control<QWidget>(p, name)->geometry(), rect) << name;
    }
    EXPECT_EQ(control<QLineEdit>(p, "txtStep")->parentWidget(), control<QGroupBox>(p, "Frame3"));
}

TEST_F(StartupTest, TabOrderFollowsTheForm) {
    auto& p = start();
    const std::vector<QWidget*> expected = controls(
        p, {"btnMove_1", "btnStop", "btnMove_0", "btnSetPosition", "btnClose", "optMoveStyle_0"});
    QWidget* w = moveButton(p, 1);
    for (const QWidget* e : expected) {
        EXPECT_EQ(w, e) << (w ? w->objectName().toStdString() : "null");
        w = w->nextInFocusChain();
        while (w != nullptr && (w->focusPolicy() & Qt::TabFocus) == 0) {
            w = w->nextInFocusChain();
        }
    }
}

TEST_F(StartupTest, WithoutBoardZeroTheStatusSaysSoAndEverythingStaysEnabled) {
    bus.script["ibfind"] = {{.ret = -1, .status = kFailed}, {.ret = -1, .status = kFailed}};
    auto& p = start();
    EXPECT_EQ(bus.log(), (Strings{"ibfind(\"GPIB0\")", "ibfind(\"GPIB0\")"}));
    EXPECT_EQ(control<QLineEdit>(p, "txtStatus")->text(), "GPIBボードがありません");
    EXPECT_EQ(control<QLineEdit>(p, "txtPosition")->text(), "");
    for (QWidget* w : controls(p, {"cmbBoardNumber", "cmbAxis", "btnMove_0", "btnStop",
                                   "btnSetPosition", "btnClose"})) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
}

} // namespace
