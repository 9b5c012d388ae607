/*
 * Tests the dialog that gives the current position a new value, from opening it on the panel to
 * the line sent and the position read back. withDialog opens it and runs the given function while
 * it is shown; results needed later are copied into local variables there. A confirmed value goes
 * out as one #S line followed by a refresh, and the other ways of closing it send nothing.
 */
#include "ListPick.h"
#include "PanelFixture.h"
#include "panel/dlgSetPosition.h"

using namespace zelk::test;
using zelk::panel::dlgSetPosition;

namespace {

class SetPositionTest : public PanelFixture {
  protected:
    // opened tells whether a dialog appeared at all; without it, checks inside a function that was
    // never called would count as passed.
    void withDialog(const std::function<void(dlgSetPosition&)>& inDialog) {
        opened = withSetPositionDialog(*panel, inDialog);
    }
    void typeAndConfirm(dlgSetPosition& d, const QString& text) {
        auto* entry = control<QLineEdit>(d, "txtNewPosition");
        entry->selectAll();
        QTest::keyClicks(entry, text);
        // Typing an empty text sends no keys and would leave the old entry standing, a valid 0, so
        // the field is cleared explicitly.
        if (text.isEmpty()) {
            entry->clear();
        }
        QTest::mouseClick(control<QPushButton>(d, "OKButton"), Qt::LeftButton);
    }
    bool opened = false;
};

TEST_F(SetPositionTest, WithoutConnectionNoDialogOpens) {
    auto& p = started();
    pickEntry(control<QComboBox>(p, "cmbAddress"), 9); // nobody listens there
    bus.clear();
    withDialog([](dlgSetPosition&) {});
    EXPECT_FALSE(opened);
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SetPositionTest, TheDialogOpensFreshEveryTime) {
    started();
    // The first pass leaves 123 in the field and closes without confirming; the second must find 0
    // again.
    for (int i = 0; i < 2; ++i) {
        withDialog([](dlgSetPosition& d) {
            EXPECT_EQ(d.windowTitle(), "ポジション入力");
            EXPECT_EQ(control<QLineEdit>(d, "txtNewPosition")->text(), "0");
            EXPECT_FALSE(d.confirmed());
            EXPECT_EQ(d.size(), QSize(194, 81));
            EXPECT_EQ(control<QPushButton>(d, "OKButton")->geometry(), QRect(8, 48, 81, 25));
            EXPECT_EQ(control<QPushButton>(d, "CancelButton")->geometry(), QRect(104, 48, 81, 25));
            EXPECT_EQ(control<QLineEdit>(d, "txtNewPosition")->geometry(), QRect(56, 16, 89, 25));
            // The focus starts on the OK button and not in the entry, so a test that types has to
            // address the field itself.
            EXPECT_EQ(d.focusWidget(), control<QPushButton>(d, "OKButton"));
            EXPECT_EQ(control<QPushButton>(d, "OKButton")->nextInFocusChain(),
                      control<QPushButton>(d, "CancelButton"));
            control<QLineEdit>(d, "txtNewPosition")->setText("123");
        });
        EXPECT_TRUE(opened);
    }
    EXPECT_EQ(bus.count(), 0U) << "closed by the close box: nothing is sent";
}

TEST_F(SetPositionTest, AcceptedValuesAreSentAndTheFieldShowsTheReadBack) {
    started();
    // Both ends of the range are accepted, and blanks around a number are dropped: " 42 " is sent
    // as A1#S42 and shown as 42.
    const std::pair<QString, std::string> cases[] = {
        {"-8000000", "A1#S-8000000"}, {"8000000", "A1#S8000000"}, {" 42 ", "A1#S42"}};
    for (const auto& [typed, line] : cases) {
        // The lambda below needs an ordinary variable, since a structured binding cannot be
        // captured before C++20.
        const QString text = typed;
        bus.clear();
        // The fake does not work out a position, so the answer to the position query is prepared
        // here. The panel must show this answer after the refresh.
        bus.replies["A1?S"] = text.trimmed().toStdString() + "\r\n";
        withDialog([&](dlgSetPosition& d) {
            typeAndConfirm(d, text);
            EXPECT_TRUE(d.confirmed());
        });
        EXPECT_EQ(bus.lines(), concat({{line}, refreshLines()}));
        EXPECT_EQ(control<QLineEdit>(*panel, "txtPosition")->text(), text.trimmed());
    }
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SetPositionTest, TheUntouchedEntrySetsZero) {
    started();
    withDialog([](dlgSetPosition& d) {
        QTest::mouseClick(control<QPushButton>(d, "OKButton"), Qt::LeftButton);
    });
    EXPECT_EQ(bus.lines().at(0), "A1#S0");
}

TEST_F(SetPositionTest, WrongEntriesAreRefusedAndTheDialogStaysOpen) {
    started();
    // One past each end of the range, a fraction, an empty entry and a number with a letter after
    // it.
    for (const QString text : {"8000001", "-8000001", "1.5", "", "12a"}) {
        messages.clear();
        bool stillOpen = false;
        QString selected;
        withDialog([&](dlgSetPosition& d) {
            typeAndConfirm(d, text);
            stillOpen = d.isVisible();
            selected = control<QLineEdit>(d, "txtNewPosition")->selectedText();
            EXPECT_FALSE(d.confirmed());
        });
        EXPECT_TRUE(stillOpen) << text.toStdString();
        // The whole entry is selected, ready to be typed over. For the empty entry both sides are
        // empty.
        EXPECT_EQ(selected, text);
        EXPECT_EQ(messages, QStringList{"ポジションの入力が間違っています。"});
    }
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(SetPositionTest, CancelEnterAndEscapeSendNothing) {
    auto& p = started();
    const QString before = control<QLineEdit>(p, "txtPosition")->text();
    bool openAfterKeys = false;
    withDialog([&](dlgSetPosition& d) {
        // Return goes to the focused OK button itself, where a default button would normally
        // answer.
        QTest::keyClick(control<QPushButton>(d, "OKButton"), Qt::Key_Return);
        QTest::keyClick(control<QLineEdit>(d, "txtNewPosition"), Qt::Key_Enter);
        QTest::keyClick(control<QLineEdit>(d, "txtNewPosition"), Qt::Key_Escape);
        // Taken before the click on Cancel, which does close the dialog; afterwards it could no
        // longer be told what the keys did.
        openAfterKeys = d.isVisible() && !d.confirmed();
        QTest::mouseClick(control<QPushButton>(d, "CancelButton"), Qt::LeftButton);
    });
    EXPECT_TRUE(openAfterKeys) << "neither Enter nor Escape answers the dialog";
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_EQ(control<QLineEdit>(p, "txtPosition")->text(), before);
}

} // namespace
