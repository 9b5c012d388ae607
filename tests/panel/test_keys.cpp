// The keys at the panel: during an awaited move the focus is on Stop, so that Space and Enter
// stop it and no key lands in an entry; Escape is Stop at any time.
#include "PanelFixture.h"

#include <QComboBox>
#include <QTimer>

#include <functional>

using namespace zelk::test;

namespace {

const std::string kStepLine = "A1#L100R200F1000P100UG";

class KeysTest : public PanelFixture {
  public:
    zelk::panel::ZelkControl& ready() {
        auto& p = started();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&p));
        return p;
    }
    // A key pressed and let go on the keyboard: the window hands it to the focus or to its
    // shortcut.
    void key(Qt::Key code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(panel->windowHandle(), code, modifiers);
    }
    QLineEdit* entry(const char* name) { return control<QLineEdit>(*panel, name); }
    QWidget* focus() { return QApplication::focusWidget(); }
    // Starts a step move that the controller ends at its `endAtWait`-th check for a request,
    // and runs `action` once in the wait, from the event loop, before the second check.
    void stepMove(int endAtWait, std::function<void()> action) {
        chooseMoveStyle(*panel, 1);
        bus.clear();
        bus.requestAtWait = endAtWait;
        bus.onCall = [this, action = std::move(action), armed = true](const auto& call) mutable {
            if (call.fn == "ibwait" && std::exchange(armed, false)) {
                QTimer::singleShot(0, panel.get(), action);
            }
        };
        pressAndRelease(*panel, 0);
        bus.onCall = nullptr;
    }
    zelk::panel::ZelkControl& window() { return *panel; }
    FakeDriver& driver() { return bus; }
    // The axis runs, and brakes after a stop: the panel follows it.
    void answerMoving() { answer(1, static_cast<char>(0x80), static_cast<char>(0x80), "40"); }
};

struct StopKeyCase {
    const char* name;
    Qt::Key key;
};

void PrintTo(const StopKeyCase& tc, std::ostream* os) {
    *os << tc.name;
}

class StopKeyTest : public KeysTest, public ::testing::WithParamInterface<StopKeyCase> {};

TEST_P(StopKeyTest, DuringAnAwaitedMoveTheFocusIsOnStopWhereTheKeyStopsIt) {
    ready();
    moveButton(*panel, 0)->setFocus();
    QWidget* focusInWait = nullptr;
    // Unless the key stops it, the move ends by itself long after.
    stepMove(100, [&] {
        focusInWait = focus();
        key(GetParam().key);
    });
    EXPECT_EQ(focusInWait, control<QWidget>(*panel, "btnStop"));
    EXPECT_EQ(bus.lines(), concat({{kStepLine}, kStopAndRefresh, refreshLines()}));
    EXPECT_FALSE(awaitsMove(*panel));
    EXPECT_EQ(focus(), moveButton(*panel, 0)) << "back where it was before the move";
}

INSTANTIATE_TEST_SUITE_P(Keys, StopKeyTest,
                         ::testing::Values(StopKeyCase{"Space", Qt::Key_Space},
                                           StopKeyCase{"Return", Qt::Key_Return},
                                           StopKeyCase{"Enter", Qt::Key_Enter}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(KeysTest, KeysTypedDuringAMoveChangeNoEntry) {
    ready();
    const auto entries = panel->findChildren<QLineEdit*>();
    QStringList before;
    for (const QLineEdit* field : entries) {
        before << field->text();
    }
    stepMove(3, [this] {
        for (Qt::Key code : {Qt::Key_5, Qt::Key_0, Qt::Key_Backspace, Qt::Key_Delete}) {
            key(code);
        }
    });
    EXPECT_EQ(bus.lines(), concat({{kStepLine}, refreshLines()})) << "the move ran to its end";
    QStringList after;
    for (const QLineEdit* field : entries) {
        after << field->text();
    }
    EXPECT_EQ(after, before);
}

TEST_F(KeysTest, ASpeedEntryClickedDuringTheMoveKeepsTheFocusTextAndSelection) {
    ready();
    QWidget* focusInWait = nullptr;
    stepMove(3, [&] {
        focusInWait = focus();
        QTest::mouseClick(entry("txtRate"), Qt::LeftButton);
        key(Qt::Key_End);
        key(Qt::Key_5);
        key(Qt::Key_Left, Qt::ShiftModifier);
        key(Qt::Key_Left, Qt::ShiftModifier);
    });
    EXPECT_EQ(focusInWait, control<QWidget>(*panel, "btnStop"));
    EXPECT_FALSE(awaitsMove(*panel));
    EXPECT_EQ(focus(), entry("txtRate"));
    EXPECT_EQ(entry("txtRate")->text(), "2005");
    EXPECT_EQ(entry("txtRate")->selectedText(), "05");
}

// Escape in each state the panel can be in: what it sends, in order.
struct EscapeCase {
    const char* name;
    std::function<void(KeysTest& test)> run;
    Strings lines;
};

void PrintTo(const EscapeCase& tc, std::ostream* os) {
    *os << tc.name;
}

class EscapeTest : public KeysTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, StopsAndOpensNothing) {
    auto& p = ready();
    bus.clear();
    GetParam().run(*this);
    EXPECT_EQ(bus.lines(), GetParam().lines);
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(p.isVisible());
    EXPECT_FALSE(awaitsMove(p));
}

const EscapeCase kEscapeCases[] = {
    {"Idle", [](KeysTest& test) { test.key(Qt::Key_Escape); }, kStopAndRefresh},
    {"IdleInASpeedEntry",
     [](KeysTest& test) {
         QTest::mouseClick(test.entry("txtLSpeed"), Qt::LeftButton);
         test.key(Qt::Key_Escape);
         EXPECT_EQ(test.entry("txtLSpeed")->text(), "100");
     },
     kStopAndRefresh},
    {"IdleWithAListOpen",
     [](KeysTest& test) {
         control<QComboBox>(test.window(), "cmbAxis")->showPopup();
         QWidget* list = QApplication::activePopupWidget();
         ASSERT_NE(list, nullptr);
         QTest::keyClick(list->windowHandle(), Qt::Key_Escape);
     },
     kStopAndRefresh},
    {"HeldJog",
     [](KeysTest& test) {
         QWidget* plus = moveButton(test.window(), 0);
         QTest::mousePress(plus, Qt::LeftButton);
         test.key(Qt::Key_Escape);
         EXPECT_FALSE(moveButton(test.window(), 0)->isDown());
         QTest::mouseRelease(plus, Qt::LeftButton); // sends nothing more
     },
     concat({{"A1#L100R200F1000P8000000UG"}, kStopAndRefresh})},
    {"HeldInStepStyle",
     [](KeysTest& test) {
         chooseMoveStyle(test.window(), 1);
         test.driver().requestAtWait = 100; // a move started by mistake ends by itself
         QTest::mousePress(moveButton(test.window(), 0), Qt::LeftButton);
         test.key(Qt::Key_Escape);
         QTest::mouseRelease(moveButton(test.window(), 0), Qt::LeftButton); // starts no move
     },
     kStopAndRefresh},
    {"AwaitedMove",
     [](KeysTest& test) { test.stepMove(100, [&test] { test.key(Qt::Key_Escape); }); },
     concat({{kStepLine}, kStopAndRefresh, refreshLines()})},
    {"PostStopRefresh",
     [](KeysTest& test) {
         test.answerMoving();
         test.key(Qt::Key_Escape);
         // The second Escape comes while the first exchange of the next refresh is on the bus.
         test.driver().onCall = [&test, armed = true](const FakeDriver::Call& call) mutable {
             if (call.bytes == "A1?IB\r\n" && std::exchange(armed, false)) {
                 QTimer::singleShot(0, &test.window(), [&test] { test.key(Qt::Key_Escape); });
             }
         };
         refreshTick(test.window());
         test.driver().onCall = nullptr;
     },
     concat({kStopAndRefresh, {"A1?IB", "E", "A1?IA", "A1?S"}, refreshLines()})},
};

INSTANTIATE_TEST_SUITE_P(States, EscapeTest, ::testing::ValuesIn(kEscapeCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

} // namespace
