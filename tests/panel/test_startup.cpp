#include "PanelFixture.h"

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
    EXPECT_EQ(panel->txtStatus->text(), "停止") << "the first open's error is overwritten";
    EXPECT_EQ(panel->txtPosition->text(), "0");
}

TEST_F(StartupTest, ShowsTheDefaults) {
    auto& p = start();
    EXPECT_EQ(p.windowTitle(), "Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ");
    EXPECT_EQ(p.size(), QSize(450, 343));
    EXPECT_EQ(p.minimumSize(), p.maximumSize());
    EXPECT_EQ(p.btnMove[0]->text(), "移動（＋）＞");
    EXPECT_EQ(p.btnMove[1]->text(), "＜（－）移動");
    EXPECT_EQ(p.txtLSpeed->text(), "100");
    EXPECT_EQ(p.txtRate->text(), "200");
    EXPECT_EQ(p.txtSpeed->text(), "1000");
    EXPECT_EQ(p.txtStep->text(), "100");
    EXPECT_EQ(p.cmbOrg->currentText(), "ORG 1");
    EXPECT_EQ(p.cmbAxis->currentText(), "Axis1(X)");
    EXPECT_EQ(p.cmbBoardNumber->currentText(), "0");
    EXPECT_EQ(p.cmbAddress->currentText(), "7");
    EXPECT_TRUE(p.optMoveStyle[0]->isChecked());
    EXPECT_FALSE(p.txtStep->isEnabled());
    EXPECT_FALSE(p.cmbOrg->isEnabled());
    const QColor face = QApplication::palette().color(QPalette::Button);
    EXPECT_EQ(p.txtStep->palette().color(QPalette::Base), face);
    EXPECT_EQ(p.cmbOrg->palette().color(QPalette::Button), face);
    EXPECT_EQ(p.txtStatus->palette().color(QPalette::Base), face);
    EXPECT_TRUE(p.txtStatus->isReadOnly());
    EXPECT_FALSE(p.Timer1->isActive());
    EXPECT_EQ(QApplication::focusWidget(), p.btnMove[1]);
}

TEST_F(StartupTest, ControlsStandWhereTheFormPutsThem) {
    auto& p = start();
    const std::pair<QWidget*, QRect> cases[] = {
        {p.txtStatus, {280, 232, 161, 25}}, {p.btnMove[0], {360, 280, 81, 57}},
        {p.btnMove[1], {208, 280, 81, 57}}, {p.btnStop, {288, 280, 73, 57}},
        {p.Frame1, {8, 8, 193, 113}},       {p.cmbBoardNumber, {96, 16, 89, 20}},
        {p.txtStep, {88, 40, 65, 18}},      {p.Label10, {157, 48, 33, 17}},
        {p.btnClose, {352, 16, 89, 25}},    {p.txtPosition, {280, 192, 73, 25}},
    };
    for (const auto& [widget, rect] : cases) {
        EXPECT_EQ(widget->geometry(), rect) << widget->objectName().toStdString();
    }
    EXPECT_EQ(p.txtStep->parentWidget(), p.Frame3);
}

TEST_F(StartupTest, TabOrderFollowsTheForm) {
    auto& p = start();
    const QWidget* expected[] = {p.btnMove[1],     p.btnStop,  p.btnMove[0],
                                 p.btnSetPosition, p.btnClose, p.optMoveStyle[0]};
    QWidget* w = p.btnMove[1];
    for (const QWidget* e : expected) {
        EXPECT_EQ(w, e) << (w ? w->objectName().toStdString() : "null");
        w = w->nextInFocusChain();
        while (w != nullptr && (w->focusPolicy() & Qt::TabFocus) == 0) {
            w = w->nextInFocusChain();
        }
    }
}

TEST_F(StartupTest, WithoutBoardZeroTheStatusSaysSoAndEverythingStaysEnabled) {
    bus.script["ibfind"] = {{.ret = -1, .status = 0x8100}, {.ret = -1, .status = 0x8100}};
    auto& p = start();
    EXPECT_EQ(bus.log(), (Strings{"ibfind(\"GPIB0\")", "ibfind(\"GPIB0\")"}));
    EXPECT_EQ(p.txtStatus->text(), "GPIBボードがありません");
    EXPECT_EQ(p.txtPosition->text(), "");
    for (QWidget* w :
         {static_cast<QWidget*>(p.cmbBoardNumber), static_cast<QWidget*>(p.cmbAxis),
          static_cast<QWidget*>(p.btnMove[0]), static_cast<QWidget*>(p.btnStop),
          static_cast<QWidget*>(p.btnSetPosition), static_cast<QWidget*>(p.btnClose)}) {
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    }
}

} // namespace
