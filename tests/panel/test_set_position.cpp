#include "PanelFixture.h"
#include "panel/dlgSetPosition.h"

#include <QTimer>

using namespace zelk::test;
using zelk::panel::dlgSetPosition;

namespace {

class SetPositionTest : public PanelFixture {
  protected:
    // Runs `inDialog` on the open dialog once it is shown, from inside its modal loop; the
    // dialog is closed by the close box afterwards if `inDialog` left it open.
    void withDialog(std::function<void(dlgSetPosition&)> inDialog) {
        opened = false;
        QTimer::singleShot(0, [this, inDialog] {
            auto* dialog = qobject_cast<dlgSetPosition*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                return;
            }
            opened = true;
            inDialog(*dialog);
            if (dialog->isVisible()) {
                dialog->close();
            }
        });
        QTest::mouseClick(panel->btnSetPosition, Qt::LeftButton);
    }
    void typeAndConfirm(dlgSetPosition& d, const QString& text) {
        d.txtNewPosition->selectAll();
        QTest::keyClicks(d.txtNewPosition, text);
        if (text.isEmpty()) {
            d.txtNewPosition->clear();
        }
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    }
    bool opened = false;
};

TEST_F(SetPositionTest, WithoutConnectionNoDialogOpens) {
    auto& p = started();
    p.logic().link.GpibClose();
    bus.clear();
    withDialog([](dlgSetPosition&) {});
    EXPECT_FALSE(opened);
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SetPositionTest, TheDialogOpensFreshEveryTime) {
    started();
    for (int i = 0; i < 2; ++i) {
        withDialog([](dlgSetPosition& d) {
            EXPECT_EQ(d.windowTitle(), "ポジション入力");
            EXPECT_EQ(d.txtNewPosition->text(), "0");
            EXPECT_FALSE(d.OK);
            EXPECT_EQ(d.size(), QSize(194, 81));
            EXPECT_EQ(d.OKButton->geometry(), QRect(8, 48, 81, 25));
            EXPECT_EQ(d.CancelButton->geometry(), QRect(104, 48, 81, 25));
            EXPECT_EQ(d.txtNewPosition->geometry(), QRect(56, 16, 89, 25));
            EXPECT_EQ(d.focusWidget(), d.OKButton);
            EXPECT_EQ(d.OKButton->nextInFocusChain(), d.CancelButton);
            d.txtNewPosition->setText("123");
        });
        EXPECT_TRUE(opened);
    }
    EXPECT_EQ(bus.count(), 0U) << "closed by the close box: nothing is sent";
}

TEST_F(SetPositionTest, AcceptedValuesAreSentAndTheFieldShowsTheReadBack) {
    started();
    const std::pair<QString, std::string> cases[] = {
        {"-8000000", "A1#S-8000000"}, {"8000000", "A1#S8000000"}, {" 42 ", "A1#S42"}};
    for (const auto& [typed, line] : cases) {
        const QString text = typed;
        bus.clear();
        bus.replies["A1?S"] = text.trimmed().toStdString() + "\r\n";
        withDialog([&](dlgSetPosition& d) { typeAndConfirm(d, text); });
        EXPECT_EQ(bus.lines(), (Strings{line, "A1?IB", "A1?IA", "A1?S"}));
        EXPECT_EQ(panel->txtPosition->text(), text.trimmed());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SetPositionTest, TheUntouchedEntrySetsZero) {
    started();
    withDialog([](dlgSetPosition& d) { QTest::mouseClick(d.OKButton, Qt::LeftButton); });
    EXPECT_EQ(bus.lines().at(0), "A1#S0");
}

TEST_F(SetPositionTest, WrongEntriesAreRefusedAndTheDialogStaysOpen) {
    started();
    for (const QString text : {"8000001", "-8000001", "1.5", "", "12a"}) {
        messages.clear();
        bool stillOpen = false;
        QString selected;
        withDialog([&](dlgSetPosition& d) {
            typeAndConfirm(d, text);
            stillOpen = d.isVisible();
            selected = d.txtNewPosition->selectedText();
            EXPECT_FALSE(d.OK);
        });
        EXPECT_TRUE(stillOpen) << text.toStdString();
        EXPECT_EQ(selected, text);
        EXPECT_EQ(messages, QStringList{"ポジションの入力が間違っています。"});
    }
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SetPositionTest, CancelEnterAndEscapeSendNothing) {
    auto& p = started();
    const QString before = p.txtPosition->text();
    bool openAfterKeys = false;
    withDialog([&](dlgSetPosition& d) {
        QTest::keyClick(d.OKButton, Qt::Key_Return);
        QTest::keyClick(d.txtNewPosition, Qt::Key_Enter);
        QTest::keyClick(d.txtNewPosition, Qt::Key_Escape);
        openAfterKeys = d.isVisible() && !d.OK;
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterKeys) << "neither Enter nor Escape answers the dialog";
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_EQ(p.txtPosition->text(), before);
}

} // namespace
