// Every driver call of every panel operation, failing once: the cases come from a clean run of
// the operation, and the outcome of each is what the panel promises for that failure.
#include "Controls.h"
#include "FaultRig.h"
#include "ListPick.h"
#include "PanelDriving.h"
#include "controller/AxisStatus.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <iostream>
#include <optional>

namespace {

using namespace zelk::test;
using ReadFailure = FakeDriver::ReadFailure;

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

void move(FaultRig& rig, int button) {
    pressAndRelease(rig.window(), button);
}

void startInStyle(FaultRig& rig, int style) {
    rig.start();
    chooseMoveStyle(rig.window(), style);
}

struct Operation {
    const char* name;
    // Brings the panel to where the operation starts; none for the start-up itself.
    std::function<void(FaultRig&)> prepare;
    std::function<void(FaultRig&)> run;
    bool timerRuns = false; // Timer1 is on afterwards, at 50 ms
    bool closes = false;
    bool endsWithStop = false; // afterwards the panel follows a braking axis at 200 ms
};

void PrintTo(const Operation& op, std::ostream* os) {
    *os << op.name;
}

const auto kStart = [](FaultRig& rig) { rig.start(); };

const std::vector<Operation> kOperations{
    {"StartUp", nullptr, kStart},
    {"BoardChoice", kStart,
     [](FaultRig& rig) {
         zelk::test::pickEntry(control<QComboBox>(rig.window(), "cmbBoardNumber"), 0);
     }},
    {"AddressChoice", kStart,
     [](FaultRig& rig) {
         zelk::test::pickEntry(control<QComboBox>(rig.window(), "cmbAddress"), 7);
     }},
    {"AxisChoice", kStart,
     [](FaultRig& rig) { zelk::test::pickEntry(control<QComboBox>(rig.window(), "cmbAxis"), 2); }},
    // A tick of the 50 ms refresh while a jog is held.
    {"Refresh",
     [](FaultRig& rig) {
         rig.start();
         QTest::mousePress(moveButton(rig.window(), 0), Qt::LeftButton);
     },
     [](FaultRig& rig) { refreshTick(rig.window()); }, true},
    {"Stop", kStart, [](FaultRig& rig) { click(control<QPushButton>(rig.window(), "btnStop")); },
     false, false, true},
    {"Close", kStart, [](FaultRig& rig) { click(control<QPushButton>(rig.window(), "btnClose")); },
     false, true},
    {"Jog", kStart, [](FaultRig& rig) { move(rig, 0); }, false, false, true},
    {"StepMove", [](FaultRig& rig) { startInStyle(rig, 1); }, [](FaultRig& rig) { move(rig, 0); }},
    {"OriginReturn", [](FaultRig& rig) { startInStyle(rig, 2); },
     [](FaultRig& rig) { move(rig, 1); }},
    {"PositionSet", kStart, [](FaultRig& rig) { enterPosition(rig.window(), "-250"); }},
};

// One run of an operation on a fresh panel.
struct Attempt {
    Attempt(const Operation& op, std::optional<std::size_t> failing, ReadFailure readFailure) {
        rig.bus.readFailure = readFailure;
        if (op.prepare) {
            op.prepare(rig);
            first = rig.bus.count();
            positionBefore = control<QLineEdit>(rig.window(), "txtPosition")->text().toStdString();
        }
        if (failing) {
            rig.bus.failAt = first + *failing;
        }
        op.run(rig);
    }
    [[nodiscard]] std::vector<FakeDriver::Call> calls() const {
        return {rig.bus.calls.begin() + static_cast<std::ptrdiff_t>(first), rig.bus.calls.end()};
    }
    [[nodiscard]] std::vector<std::string> log() const {
        const auto all = rig.bus.log();
        return {all.begin() + static_cast<std::ptrdiff_t>(first), all.end()};
    }

    FaultRig rig;
    std::size_t first = 0;
    std::string positionBefore;
};

struct Expected {
    std::string status;
    std::string position;
    bool connected = true;
    std::size_t pauses = 0;
};

bool writes(const FakeDriver::Call& call, std::string_view query) {
    return call.fn == "ibwrt" && call.bytes.ends_with(std::string(query) + "\r\n");
}

// The last refresh of an operation when one of its six calls fails, by the call's place in it:
// the exchanges of the axis query, the status query and the position query, each a write and
// a read. An empty status is the controller's.
struct RefreshFault {
    std::string_view status;
    std::string_view statusPartway; // a read that times out with half the reply delivered
    bool positionZero;
};
constexpr std::string_view kMoving = "動作中"; // the axis query's byte read as a status byte
const std::array<RefreshFault, 6> kRefreshFaults{{
    {zelk::controller::kSendErrorText, {}, false},
    {zelk::controller::kReceiveErrorText, zelk::controller::kReceiveErrorText, false},
    {kMoving, {}, false},
    {kMoving, {}, false},
    {{}, {}, true},
    {{}, {}, true},
}};

Expected expectedOutcome(const std::vector<FakeDriver::Call>& clean,
                         std::optional<std::size_t> failing, ReadFailure readFailure,
                         const Attempt& attempt) {
    const int axis = control<QComboBox>(attempt.rig.window(), "cmbAxis")->currentIndex() + 1;
    Expected e{std::string(zelk::controller::statusText(FaultRig::kStatusByte)),
               attempt.rig.position(axis)};
    if (!failing) {
        return e;
    }
    const std::size_t k = *failing;
    const FakeDriver::Call& call = clean.at(k);
    std::size_t lastOpen = clean.size();
    std::size_t lastRefresh = clean.size();
    for (std::size_t i = 0; i < clean.size(); ++i) {
        if (clean[i].fn == "ibfind") {
            lastOpen = i;
        }
        if (writes(clean[i], "?IB")) {
            lastRefresh = i;
        }
    }
    // The listener check and a stop that could not be written try again after a pause.
    e.pauses = call.fn == "ibln" || (call.fn == "ibwrt" && call.bytes == "E\r\n") ? 1 : 0;
    if (call.fn == "ibwrt" && endsWithRequest(call.bytes.substr(0, call.bytes.size() - 2))) {
        // A move whose line did not go out is not awaited and refreshes nothing.
        e.status = zelk::controller::kSendErrorText;
        e.position = attempt.positionBefore;
        return e;
    }
    if ((call.fn == "ibfind" || call.fn == "ibdev") && lastOpen != clean.size() && k >= lastOpen) {
        e.connected = false;
        e.status = call.fn == "ibfind" ? zelk::gpib::kNoBoardText : zelk::gpib::kConnectErrorText;
        e.position = ""; // no position of a connection that is gone
        return e;
    }
    if (lastRefresh != clean.size() && k >= lastRefresh &&
        k < lastRefresh + kRefreshFaults.size()) {
        const RefreshFault& fault = kRefreshFaults.at(k - lastRefresh);
        const std::string_view shown =
            readFailure == ReadFailure::TimeoutPartway ? fault.statusPartway : fault.status;
        if (!shown.empty()) {
            e.status = shown;
        }
        if (fault.positionZero) {
            e.position = "0";
        }
    }
    return e;
}

std::string text(const QLineEdit* box) {
    return box->text().toStdString();
}

void checkOutcome(const Operation& op, Attempt& attempt, const Expected& e,
                  std::optional<std::size_t> failing) {
    FaultRig& rig = attempt.rig;
    auto& w = rig.window();
    EXPECT_FALSE(rig.hung()) << "the wait did not end";
    EXPECT_FALSE(rig.pressedStop()) << "no wait for a request that cannot come";
    EXPECT_TRUE(rig.messages.isEmpty()) << "no message box for a bus failure";
    EXPECT_EQ(rig.pause.pauses.size(), e.pauses);
    EXPECT_TRUE(!rig.bus.srq && rig.bus.pollBytes.empty())
        << "a wait ended before the controller's request was polled";
    const auto calls = attempt.calls();
    if (op.closes) {
        EXPECT_FALSE(w.isVisible());
        // Device and board both went offline, last of all.
        ASSERT_GE(calls.size(), 2U);
        EXPECT_EQ(calls[calls.size() - 2].fn + std::to_string(calls[calls.size() - 2].args[0]),
                  "ibonl17");
        EXPECT_EQ(calls.back().fn + std::to_string(calls.back().args[0]), "ibonl16");
        return;
    }
    EXPECT_EQ(text(control<QLineEdit>(w, "txtStatus")), e.status);
    EXPECT_EQ(text(control<QLineEdit>(w, "txtPosition")), e.position);
    EXPECT_FALSE(awaitsMove(w));
    for (QWidget* control : unlockedAtRest(w)) {
        EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
    }
    const bool braking = op.endsWithStop && e.status == kMoving;
    EXPECT_EQ(control<QTimer>(w, "Timer1")->isActive(), op.timerRuns || braking);
    if (op.timerRuns || braking) {
        EXPECT_EQ(control<QTimer>(w, "Timer1")->interval(), op.timerRuns ? 50 : 200);
    }
    if (failing) {
        const std::string& fn = calls.at(*failing).fn;
        if (fn == "ibwrt" || fn == "ibrd" || fn == "ibrsp" || fn == "ibwait") {
            for (std::size_t i = *failing; i < calls.size(); ++i) {
                EXPECT_NE(calls[i].fn, "ibonl") << "a failed transfer closed the connection";
            }
        }
        if (fn == "ibwait") {
            for (std::size_t i = *failing + 1; i < calls.size(); ++i) {
                EXPECT_NE(calls[i].fn, "ibwait") << "an error of the request test ends the wait";
            }
        }
    }

    // Later operations: the axis choice (or, without connection, the address choice that
    // opens again) shows the controller's status and position, and no reply is left unread.
    // Only a connection sends the axis choice.
    rig.bus.failAt.reset();
    const std::size_t before = rig.bus.count();
    zelk::test::pickEntry(control<QComboBox>(w, "cmbAxis"),
                          control<QComboBox>(w, "cmbAxis")->currentIndex());
    EXPECT_EQ(rig.bus.count() != before, e.connected);
    if (!e.connected) {
        zelk::test::pickEntry(control<QComboBox>(w, "cmbAddress"), 7);
    }
    const std::string axis = std::to_string(control<QComboBox>(w, "cmbAxis")->currentIndex() + 1);
    EXPECT_EQ(rig.bus.lines().back(), "A" + axis + "?S") << "connected again: the refresh went out";
    EXPECT_EQ(text(control<QLineEdit>(w, "txtStatus")),
              zelk::controller::statusText(FaultRig::kStatusByte));
    EXPECT_EQ(text(control<QLineEdit>(w, "txtPosition")),
              rig.position(control<QComboBox>(w, "cmbAxis")->currentIndex() + 1));
    EXPECT_EQ(rig.bus.pending, "") << "a reply left unread would answer the next query";
}

int failuresSoFar() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

class FaultInjection : public ::testing::TestWithParam<Operation> {};

TEST_P(FaultInjection, EveryDriverCallFailingOnceGivesThePromisedOutcome) {
    const Operation& op = GetParam();
    std::vector<FakeDriver::Call> clean;
    std::vector<std::string> cleanLog;
    {
        Attempt attempt(op, std::nullopt, ReadFailure::TimeoutAfterLine);
        clean = attempt.calls();
        cleanLog = attempt.log();
        checkOutcome(op, attempt, expectedOutcome(clean, std::nullopt, {}, attempt), std::nullopt);
    }
    ASSERT_FALSE(clean.empty());
    ASSERT_FALSE(HasFailure()) << "the clean run already fails";

    int cases = 0;
    int passed = 0;
    for (std::size_t k = 0; k < clean.size(); ++k) {
        std::vector<ReadFailure> modes{ReadFailure::Error};
        if (clean[k].fn == "ibrd") {
            modes.push_back(ReadFailure::TimeoutPartway);
        }
        for (const ReadFailure mode : modes) {
            SCOPED_TRACE(std::string(op.name) + ", call " + std::to_string(k) + " " +
                         cleanLog.at(k) + " fails" +
                         (mode == ReadFailure::TimeoutPartway ? " partway" : ""));
            const int before = failuresSoFar();
            Attempt attempt(op, k, mode);
            checkOutcome(op, attempt, expectedOutcome(clean, k, mode, attempt), k);
            ++cases;
            passed += failuresSoFar() == before ? 1 : 0;
        }
    }
    std::cout << "[ faults   ] " << op.name << ": " << clean.size() << " calls, " << cases
              << " cases, " << passed << " passed\n";
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultInjection, ::testing::ValuesIn(kOperations),
                         [](const ::testing::TestParamInfo<Operation>& operation) {
                             return std::string(operation.param.name);
                         });

} // namespace
