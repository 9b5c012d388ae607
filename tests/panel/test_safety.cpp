// The ways out of a hold and out of the program, through the real window: whatever the way,
// an axis that this panel set moving gets the stop before the connection goes offline.
#include "Controls.h"
#include "PanelFixture.h"
#include "panel/MoveButton.h"
#include "panel/Termination.h"

#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace zelk::test;
using namespace std::chrono_literals;

namespace {

// The plus jog as bus.lines() reports it, without the line end.
const Strings kJogLine{"A1#L100R200F1000P8000000UG"};

class SafetyTest : public PanelFixture {
  protected:
    zelk::panel::MoveButton* plus() { return moveButton(*panel, 0); }
};

struct ButtonCase {
    const char* name;
    Qt::MouseButton first;  // begins the hold
    Qt::MouseButton second; // pressed and released during it
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one from the fixture.
class AnyButtonTest : public SafetyTest, public ::testing::WithParamInterface<ButtonCase> {};

// For LeftThenRight, the left press starts the jog, the right press sends nothing, the right
// release sends the stop and a refresh, and the left release sends nothing more. A release ends
// the hold even when its button did not begin it.
TEST_P(AnyButtonTest, TheFirstReleaseOfAnyButtonStopsTheJog) {
    started();
    QTest::mousePress(plus(), GetParam().first);
    ASSERT_EQ(bus.lines(), kJogLine);
    bus.clear();
    QTest::mousePress(plus(), GetParam().second);
    EXPECT_EQ(bus.count(), 0U) << "a further press during the hold starts nothing";
    QTest::mouseRelease(plus(), GetParam().second);
    EXPECT_EQ(bus.lines(), kStopAndRefresh);
    bus.clear();
    QTest::mouseRelease(plus(), GetParam().first);
    EXPECT_EQ(bus.count(), 0U) << "the hold ended once";
    EXPECT_FALSE(plus()->isDown());
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Buttons, AnyButtonTest,
    ::testing::Values(ButtonCase{"LeftThenRight", Qt::LeftButton, Qt::RightButton},
                      ButtonCase{"RightThenLeft", Qt::RightButton, Qt::LeftButton},
                      ButtonCase{"LeftThenMiddle", Qt::LeftButton, Qt::MiddleButton}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SafetyTest, ClosingTheWindowDuringAHeldJogStopsItFirst) {
    started();
    QTest::mousePress(plus(), Qt::LeftButton);
    bus.clear();
    EXPECT_TRUE(panel->close()) << "the close box, Alt+F4 and the window manager all come here";
    // traffic() lists the lines and the offline calls in one sequence, so the comparison also
    // proves that the stop went out while the connection was still open.
    EXPECT_EQ(bus.traffic(), concat({kStopAndRefresh, kOffline}));
}

// duringWait selects the situation: true raises the signal while a step move is awaited, false
// while a jog is held.
struct SignalCase {
    const char* name;
    int signal;
    bool duringWait;
};

class TerminationTest : public SafetyTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(TerminationTest, TheAxisStopsAndTheConnectionClosesFromTheEventLoop) {
    // The watch has to exist before a signal is raised, because the default action of these
    // signals would end the test process itself.
    zelk::panel::TerminationWatch watch;
    started();
    zelk::panel::endOnTermination(watch, *panel);
    const int signal = GetParam().signal;
    if (GetParam().duringWait) {
        QTest::mouseClick(moveStyleOption(*panel, 1), Qt::LeftButton);
        bus.clear();
        // The lambda is mutable because it carries its own flag: exchange returns the old value,
        // so the signal is raised at the first ibwait and not at later ones.
        bus.onCall = [signal, raised = false](const FakeDriver::Call& call) mutable {
            if (call.fn == "ibwait" && !std::exchange(raised, true)) {
                std::raise(signal);
            }
        };
        QTest::mouseClick(plus(), Qt::LeftButton);
        // No request is arranged, so it is the signal that ends the wait. The click returns after
        // the shutdown is complete, and the traffic can be compared at once.
        EXPECT_EQ(bus.traffic(), concat({{"A1#L100R200F1000P100UG"}, kStopAndRefresh, kOffline}));
    } else {
        QTest::mousePress(plus(), Qt::LeftButton);
        bus.clear();
        std::raise(signal);
        // raise returns here with the window still open; the event loop has to run before the
        // signal is acted on, and this macro keeps it running.
        QTRY_VERIFY(!panel->isVisible());
        EXPECT_EQ(bus.traffic(), concat({kStopAndRefresh, kOffline}));
    }
    EXPECT_FALSE(panel->isVisible());
    // The number outlives the window; the program test at the end expects an exit code of 128 plus
    // the signal number.
    EXPECT_EQ(watch.pendingSignal(), signal);
}

const SignalCase kSignalCases[] = {
    {"TermDuringJog", SIGTERM, false}, {"IntDuringJog", SIGINT, false},
    {"HupDuringJog", SIGHUP, false},   {"QuitDuringJog", SIGQUIT, false},
    {"Usr1DuringJog", SIGUSR1, false}, {"Usr2DuringJog", SIGUSR2, false},
    {"AlrmDuringJog", SIGALRM, false}, {"PipeDuringJog", SIGPIPE, false},
    {"TermDuringWait", SIGTERM, true}, {"HupDuringWait", SIGHUP, true},
    {"QuitDuringWait", SIGQUIT, true}, {"PipeDuringWait", SIGPIPE, true},
};

INSTANTIATE_TEST_SUITE_P(Signals, TerminationTest, ::testing::ValuesIn(kSignalCases),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(SafetyTest, AtIdleATerminationOnlyClosesTheConnection) {
    zelk::panel::TerminationWatch watch;
    started();
    zelk::panel::endOnTermination(watch, *panel);
    std::raise(SIGTERM);
    QTRY_VERIFY(!panel->isVisible());
    // Nothing was set moving, so no stop is sent before the connection goes offline.
    EXPECT_EQ(bus.traffic(), kOffline);
}

TEST_F(SafetyTest, AfterTheLockTheFocusIsWhereItWas) {
    started();
    QTest::mouseClick(moveStyleOption(*panel, 1), Qt::LeftButton);
    plus()->setFocus();
    // With the request at the third wait, the button stays locked over several waits; the callback
    // keeps the focus seen at the last one.
    bus.requestAtWait = 3;
    QWidget* focusDuringWait = nullptr;
    bus.onCall = [&](const FakeDriver::Call& call) {
        if (call.fn == "ibwait") {
            focusDuringWait = QApplication::focusWidget();
        }
    };
    QTest::mouseClick(plus(), Qt::LeftButton);
    EXPECT_NE(focusDuringWait, plus()) << "the locked button cannot hold the focus";
    // Qt takes the focus away from a widget that is disabled, so the panel has to give it back
    // after unlocking. Left in a speed field with its text selected, the next key typed would
    // overwrite the value.
    EXPECT_EQ(QApplication::focusWidget(), plus());
    EXPECT_EQ(control<QLineEdit>(*panel, "txtLSpeed")->selectedText(), "")
        << "no key typed next replaces a speed";
}

TEST_F(SafetyTest, OnASlowBusTheReleaseOvertakesTheRefresh) {
    started();
    // One call now takes four times the 50 ms refresh interval, so the next refresh is already due
    // when the current one ends.
    bus.callDelay = 200ms;
    QTest::mousePress(plus(), Qt::LeftButton);
    bus.clear();
    // The release arrives while the first exchange of a refresh is on the bus.
    bus.onCall = [this, posted = false](const FakeDriver::Call& call) mutable {
        // Posted once and not sent directly, so the release waits in the event queue as a real one
        // would. Qt owns a posted event and deletes it.
        if (call.bytes == "A1?IB\r\n" && !std::exchange(posted, true)) {
            QCoreApplication::postEvent(
                plus(), new QMouseEvent(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5),
                                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
    };
    // The position query is the last line of a refresh. Together with the stopped timer it shows
    // that the refresh after the stop has gone through.
    QTRY_VERIFY_WITH_TIMEOUT(!bus.lines().empty() && bus.lines().back() == "A1?S" &&
                                 !panel->findChild<QTimer*>("Timer1")->isActive(),
                             20'000);
    const Strings log = bus.log();
    ASSERT_GE(log.size(), 3U);
    // The refresh under way gives up after its first query and answer: E comes third, ahead of the
    // remaining queries.
    EXPECT_EQ(Strings(log.begin(), log.begin() + 3),
              (Strings{"ibwrt(17,\"A1?IB\\r\\n\")", "ibrd(17,4)", "ibwrt(17,\"E\\r\\n\")"}));
}

TEST(ExitStopDeathTest, AProcessExitDuringAHeldJogSendsTheStop) {
    // The threadsafe style starts the test binary afresh for the child instead of continuing in a
    // plain fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Everything is built inside the statement because it runs in the child. std::exit does not
    // destroy local objects, so the window and the bus still exist when the exit handler sends the
    // stop.
    EXPECT_EXIT(
        {
            FakeDriver bus;
            bus.replies["A1?IB"] = "\x80\r\n";
            CountingPause pause;
            QStringList messages;
            auto window = showPanel(bus, pause, messages);
            const zelk::panel::ExitStop exitStop([&window] { window->processExiting(); });
            QTest::mousePress(window->findChild<QWidget*>("btnMove_0"), Qt::LeftButton);
            bus.onCall = [](const FakeDriver::Call& call) {
                // Death tests match against stderr, so the calls are printed there. A write loses
                // its two line-end characters and appears as [ibwrt E]; other calls show their
                // first argument, as in [ibonl 17]. The callback is set after the press, which
                // keeps the jog line out.
                std::fprintf(stderr, "[%s %s]", call.fn.c_str(),
                             call.fn == "ibwrt"
                                 ? call.bytes.substr(0, call.bytes.size() - 2).c_str()
                                 : std::to_string(call.args.at(0)).c_str());
            };
            std::exit(1); // as Qt does when the display connection breaks
        },
        ::testing::ExitedWithCode(1), "\\[ibwrt E\\]\\[ibonl 17\\]\\[ibonl 16\\]");
}

TEST(ProgramTest, SigtermEndsTheProgramWithItsStatus) {
    QProcess program;
    program.start(QStringLiteral(ZELK_PANEL_SIM_PATH), {});
    ASSERT_TRUE(program.waitForStarted());
    // waitForStarted tells only that the process runs, not that it already watches for signals.
    QTest::qWait(1500); // up and idle
    ASSERT_EQ(program.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10'000));
    // A process killed by the signal would report CrashExit. NormalExit with 128 + 15 = 143 shows
    // that it ended by its own return path.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
}

} // namespace
