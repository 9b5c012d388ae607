// One client's commands on the panel's command core, below the window: the lines on the bus,
// the replies, the error queue, and the rules that keep the operator in charge.
#include "SessionFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;
using zelk::controller::Entry;
using zelk::controller::MoveStyle;
using namespace zelk::test;
namespace remote = zelk::remote;
namespace scpi = zelk::scpi;

namespace {

// Each pass accepts a move, runs its queued start, and checks that the *OPC? reply comes with the
// end of the move. The position reply is set before the start runs, so the refresh after the move
// reads 10, 20, then 30.
TEST_F(SessionTest, AScanOfStepMovesEndsEachOPCAtTheMoveEndAndReadsThePositionOfItsRefresh) {
    for (int point = 1; point <= 3; ++point) {
        endNextMove();
        EXPECT_EQ(send("MOVE:REL 10\n*OPC?\n"), Strings{}) << "the move starts from the event loop";
        EXPECT_EQ(bus.count(), 0U);
        bus.replies["A1?S"] = std::to_string(10 * point) + "\r\n";
        runPosted();
        EXPECT_EQ(client.replies, Strings{"1"});
        EXPECT_EQ(bus.lines(), (Strings{"A1#L100R200F1000P10UG", "A1?IB", "A1?IA", "A1?S"}));
        EXPECT_EQ(bus.log().front(), "ibrsp(17)") << "the press polls a pending request away";
        bus.clear();
        // The stub's clock has not advanced since the move's refresh, so the reply comes from what
        // that refresh showed and the bus stays silent.
        EXPECT_EQ(send("POS?\n"), Strings{std::to_string(10 * point)});
        EXPECT_EQ(bus.count(), 0U) << "the refresh after the move is fresh";
    }
    EXPECT_EQ(port.entries[Entry::Step], "10");
    EXPECT_EQ(port.style, MoveStyle::Step);
    EXPECT_EQ(nextError(), R"(0,"No error")");
}

// The sign selects the direction and the step stays positive: -25 goes out as P25 with D, where
// +10 above went out as P10 with U.
TEST_F(SessionTest, ANegativeRelativeMoveUsesTheMinusButton) {
    endNextMove();
    send("MOVE:REL -25\n");
    runPosted();
    EXPECT_EQ(bus.lines().at(0), "A1#L100R200F1000P25DG");
}

// An absolute target is turned into a step from the current position: 40 - 100 = -60, sent as P60
// with D. A stale position would give a wrong distance, hence the refresh ahead of the move.
TEST_F(SessionTest, AnAbsoluteMoveStepsFromThePositionReadJustBefore) {
    bus.replies["A1?S"] = "100\r\n";
    // The refresh from SetUp is now too old to use, which forces the three reads that come before
    // the move.
    port.clock += 1s;
    endNextMove();
    send("MOVE:ABS 40\n*OPC?\n");
    runPosted();
    EXPECT_EQ(bus.lines(), (Strings{"A1?IB", "A1?IA", "A1?S", "A1#L100R200F1000P60DG", "A1?IB",
                                    "A1?IA", "A1?S"}));
    EXPECT_EQ(client.replies, Strings{"1"});
}

// The mode goes out on a line of its own before the move line, and the move line carries no step.
// The panel's origin list and move style change along with it.
TEST_F(SessionTest, HomeSetsTheOriginModeAndReturnsToTheOrigin) {
    endNextMove();
    send("HOME 3\n*OPC?\n");
    runPosted();
    EXPECT_EQ(bus.lines(), (Strings{"A1*M13", "A1#L100R200F1000OG", "A1?IB", "A1?IA", "A1?S"}));
    EXPECT_EQ(port.origin, 3);
    EXPECT_EQ(port.style, MoveStyle::OriginReturn);
}

// Speeds land in the panel's entries and put nothing on the bus; the lines come from POS and AXIS,
// each followed by a refresh. The queries afterwards read the same values back.
TEST_F(SessionTest, TheSettingsAreThePanelsFieldsAndLists) {
    bus.replies["A2?IB"] = "\x80\r\n";
    bus.replies["A2?IA"] = std::string(1, '\0') + "\r\n";
    EXPECT_EQ(send("SPEED:INIT 50\nspe:rate 20\n:SPEED:DRIVE 5000\nPOS 1234\nAXIS 2\n"), Strings{});
    EXPECT_EQ(port.entries[Entry::InitialSpeed], "50");
    EXPECT_EQ(port.entries[Entry::Rate], "20");
    EXPECT_EQ(port.entries[Entry::DriveSpeed], "5000");
    EXPECT_EQ(port.axis, 2);
    EXPECT_EQ(bus.lines(),
              (Strings{"A1#S1234", "A1?IB", "A1?IA", "A1?S", "A2", "A2?IB", "A2?IA", "A2?S"}));
    EXPECT_EQ(send("SPEED:INIT?\nSPEED:RATE?\nSPEED:DRIV?\nAXIS?\n*IDN?\n"),
              (Strings{"50", "20", "5000", "2", "ZELK,test,0,1"}));
}

// STAT? joins a fixed word with the panel's own text in quotes, while MOVING? reduces the same
// state to 0 or 1.
TEST_F(SessionTest, StatusAndMovingAnswerWithTheWordAndThePanelsText) {
    EXPECT_EQ(send("STAT?\nMOVING?\n"), (Strings{"IDLE,\"停止\"", "0"}));
    bus.replies["A1?IA"] = "\x80\r\n";
    // Without this step the changed reply would go unseen, because the earlier refresh would still
    // answer. MOVING? then needs no further step, as STATUS? has just refreshed.
    port.clock += 1s;
    EXPECT_EQ(send("STATUS?\n"), (Strings{"MOVING,\"動作中\""}));
    EXPECT_EQ(send("MOVING?\n"), (Strings{"1"}));
}

// *OPC? answers 1 for a stopped move as well, so a client learns that the move was cut short from
// the error queue and not from that reply.
TEST_F(SessionTest, TheOperatorsStopDuringARemoteMoveEndsItAndTheClientIsTold) {
    endNextMove();
    // This must follow endNextMove, which sets the value to 1 and would let the move finish before
    // the stop.
    bus.requestAtWait = 0; // the move would go on
    send("MOVE:REL 10\n*OPC?\n");
    runPosted([this] { logic.btnStop_Click(); });
    EXPECT_EQ(bus.lines().at(0), "A1#L100R200F1000P10UG");
    EXPECT_EQ(bus.lines().at(1), "E");
    EXPECT_EQ(client.replies, Strings{"1"});
    EXPECT_EQ(nextError(), R"(-200,"Execution error; move stopped by the operator")");
}

// An accepted move exists at first as a queued start. The stop cancels it there, and the *OPC?
// behind it still gets its reply, so the client does not wait for ever.
TEST_F(SessionTest, AStopBeforeAnAcceptedMoveStartsDropsIt) {
    send("MOVE:REL 10\n*OPC?\n");
    logic.btnStop_Click();
    // Drops the lines of the stop itself, so that the count below shows what the queued start
    // sends.
    bus.clear();
    runPosted();
    EXPECT_EQ(bus.count(), 0U) << "nothing queued outlives a Stop";
    EXPECT_EQ(client.replies, Strings{"1"});
    EXPECT_EQ(nextError(), R"(-200,"Execution error; move stopped by the operator")");
}

// Lines behind an unanswered *OPC? are held, but STOP is not. The client asked for this stop
// itself, so no error is queued.
TEST_F(SessionTest, TheClientsStopBehindAnOPCGoesOutAtOnce) {
    endNextMove();
    bus.requestAtWait = 0;
    send("MOVE:REL 10\n*OPC?\n");
    runPosted([this] { send("STOP\n"); });
    EXPECT_EQ(bus.lines().at(1), "E");
    EXPECT_EQ(client.replies, Strings{"1"});
    EXPECT_EQ(nextError(), R"(0,"No error")");
}

// The second move is still held behind the first *OPC? when the operator stops. It is dropped too,
// and each of the two moves yields its own reply and its own error.
TEST_F(SessionTest, AMoveThatCameBeforeTheOperatorsStopNeverStartsAfterIt) {
    endNextMove();
    bus.requestAtWait = 0; // the first move would go on
    send("MOVE:REL 10\n*OPC?\nMOVE:REL 20\n*OPC?\n");
    runPosted([this] { logic.btnStop_Click(); });
    EXPECT_EQ(bus.lines().at(0), "A1#L100R200F1000P10UG");
    EXPECT_EQ(bus.lines().at(1), "E");
    endNextMove(); // should the second move start after all, it ends
    runPosted();
    // endNextMove cleared the bus, so these are the lines sent after the stop; a start of the
    // second move would show here as P20.
    const Strings after = bus.lines();
    EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const std::string& l) {
        return l.find("P20") != l.npos;
    })) << "nothing queued outlives a Stop";
    EXPECT_EQ(client.replies, (Strings{"1", "1"}));
    EXPECT_EQ(nextError(), R"(-200,"Execution error; move stopped by the operator")");
    EXPECT_EQ(nextError(), R"(-200,"Execution error; move stopped by the operator")");
}

// STOP passes the held POS?, yet the query keeps its place among the replies. What follows the
// STOP is a new request and runs, unlike a move sent before it.
TEST_F(SessionTest, TheClientsStopOvertakesEveryLineThatWaitsAndTheLinesBehindItRun) {
    endNextMove();
    bus.requestAtWait = 0;
    send("MOVE:REL 10\n*OPC?\n");
    runPosted([this] { session.received("POS?\nSTOP\nMOVE:REL 20\n*OPC?\n"); });
    EXPECT_EQ(bus.lines().at(1), "E") << "the stop did not wait behind the query";
    endNextMove();
    runPosted();
    EXPECT_EQ(bus.lines().at(0), "A1#L100R200F1000P20UG")
        << "the move the client sent after its stop runs";
    // In order: the *OPC? of the stopped move, the POS? held behind it, and the *OPC? of the
    // second move.
    EXPECT_EQ(client.replies, (Strings{"1", "0", "1"}));
    EXPECT_EQ(nextError(), R"(0,"No error")");
}

// The three lines arrive inside a refresh, where a move has to wait. STOP does not wait: it goes
// out after the refresh's first line and cancels the move ahead of it.
TEST_F(SessionTest, AStopBehindAMoveThatWaitsForARefreshGoesOutAtOnceAndDropsTheMove) {
    duringEvents([this] { send("MOVE:REL 10\nSTOP\n*OPC?\n"); });
    port.clock += 1s;
    endNextMove(); // should the move start after all, the test ends
    logic.refresh();
    runPosted();
    const Strings lines = bus.lines();
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(lines.at(1), "E") << "between the refresh's first exchanges";
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const std::string& l) { return l.find("P10") != l.npos; }));
    EXPECT_EQ(client.replies, Strings{"1"});
    EXPECT_EQ(nextError(), R"(0,"No error")") << "the client's own stop is no error";
}

// A setting that arrives inside a refresh is applied once the refresh ends, whereas a query is
// answered at once from the values last shown. Starting another refresh there would nest one
// inside the other.
TEST_F(SessionTest, ACommandThatComesDuringARefreshWaitsForItAndAQueryAnswersFromTheLastOne) {
    std::string during;
    duringEvents([this, &during] {
        EXPECT_EQ(send("POS?\nSPEED:INIT 50\n"), Strings{"0"});
        during = port.entries[Entry::InitialSpeed];
    });
    // Makes the last refresh old, so that a query outside a refresh would read the bus; the one
    // inside must not.
    port.clock += 1s;
    logic.refresh();
    // The entry still held its former value while the refresh ran, which shows that the setting
    // waited.
    EXPECT_EQ(during, "100");
    EXPECT_EQ(port.entries[Entry::InitialSpeed], "50");
    EXPECT_EQ(bus.lines(), refreshLines()) << "the query inside the refresh did not refresh again";
}

TEST_F(SessionTest, AQueryRefreshesOnceWhenTheLastRefreshIsNotFresh) {
    EXPECT_EQ(send("POS?\n"), Strings{"0"});
    EXPECT_EQ(bus.count(), 0U);
    // The age equals the limit exactly and no longer counts as fresh.
    port.clock += remote::CommandCore::kFreshFor;
    bus.replies["A1?S"] = "-7\r\n";
    EXPECT_EQ(send("POS?\n"), Strings{"-7"});
    EXPECT_EQ(bus.lines(), refreshLines());
}

// Three kinds of busy are tried in turn: a held jog, an open dialog and a move awaited from the
// panel. A refused command is not kept for later; it leaves one error, and the client has to send
// it again.
TEST_F(SessionTest, AMoveOrSettingWhileThePanelIsBusyIsRefusedAndSendsNothing) {
    // Each case leaves the panel busy while a client asks to move and to set a speed.
    port.style = MoveStyle::Continuous;
    logic.btnMove_MouseDown(0); // the operator holds a jog
    bus.clear();
    EXPECT_EQ(send("MOVE:REL 10\nSPEED:INIT 50\nHOME 1\n"), Strings{});
    EXPECT_EQ(bus.count(), 0U);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nextError(), R"(-221,"Settings conflict; the operator holds a jog")");
    }
    // Ends the jog, which would otherwise still be the reason for refusal in the next case.
    logic.btnMove_MouseUp(0);

    port.modal = true; // a dialog of the panel is open
    bus.clear();
    send("MOVE:ABS 10\n");
    EXPECT_EQ(bus.count(), 0U);
    EXPECT_EQ(nextError(),
              R"(-221,"Settings conflict; the panel is busy with a dialog or a change of axis")");
    port.modal = false;

    // A move started at the panel is awaited.
    port.style = MoveStyle::Step;
    endNextMove();
    // Lets the wait last beyond its first pass, so that the client's lines arrive while the
    // operator's move is still awaited.
    bus.requestAtWait = 3;
    duringEvents([this] { send("MOVE:REL 10\nAXIS 2\n"); });
    logic.btnMove_MouseDown(1);
    logic.btnMove_MouseUp(1);
    // The operator's move and its refresh are the whole traffic; neither the client's step of 10
    // nor axis 2 appears.
    EXPECT_EQ(bus.lines(), (Strings{"A1#L100R200F1000P100DG", "A1?IB", "A1?IA", "A1?S"}));
    EXPECT_EQ(nextError(), R"(-221,"Settings conflict; a move is awaited")");
    EXPECT_EQ(nextError(), R"(-221,"Settings conflict; a move is awaited")");
    EXPECT_EQ(port.axis, 1);
}

// The queued start runs first inside the refresh and is put off; the change of axis comes next.
// When the refresh ends the change goes ahead and the move is refused, so a step meant for axis 1
// cannot go to axis 2.
TEST_F(SessionTest, AMoveWaitingBehindARefreshDoesNotStartBeforeTheOperatorsChangeOfAxis) {
    endNextMove(); // should the move start after all, the test ends
    send("MOVE:REL 10\n*OPC?\n");
    // In a refresh, the move's start is deferred, then the operator chooses axis 2.
    duringEvents([this] {
        port.axis = 2;
        logic.cmbAxis_Click();
    });
    port.clock += 1s;
    logic.refresh();
    runPosted();
    EXPECT_EQ(client.replies, Strings{"1"});
    const Strings lines = bus.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "A2"), 1);
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("P10") != l.npos;
    })) << "the press would wait behind the change and the release would not";
    EXPECT_EQ(nextError(),
              R"(-221,"Settings conflict; the panel is busy with a dialog or a change of axis")");
}

// The first move has not started, as no posted events have run, but from acceptance on it already
// counts as awaited.
TEST_F(SessionTest, ASecondMoveBeforeTheFirstEndedIsRefused) {
    send("MOVE:REL 10\nMOVE:REL 10\n");
    EXPECT_EQ(nextError(), R"(-221,"Settings conflict; a move is awaited")");
}

// The false passed to the session makes it query-only. STOP is still open to it, so any connected
// client can halt the axis, while moves and settings are refused with -203.
TEST_F(SessionTest, AQueryOnlyClientMayQueryAndStopButNotMove) {
    // Declared before the session, which replies through it, and therefore destroyed after it.
    ClientEnd other;
    scpi::Session watcher{core, "SCPI 127.0.0.1:40001", false, "ZELK,test,0,1", other};
    watcher.received("MOVE:REL 10\nSPEED:INIT 50\nPOS?\nSTOP\nSYST:ERR?\nSYST:ERR?\n");
    runPosted();
    EXPECT_EQ(bus.lines(), (Strings{"E", "A1?IB", "A1?IA", "A1?S"})) << "only the stop";
    EXPECT_EQ(other.replies,
              (Strings{"0", R"(-203,"Command protected; another client controls the panel")",
                       R"(-203,"Command protected; another client controls the panel")"}));
    EXPECT_EQ(port.entries[Entry::InitialSpeed], "100");
}

// The error goes to the session whose move was cut short and names the kind of stopper. The client
// that sent STOP finds its own queue empty.
TEST_F(SessionTest, AMoveAnotherClientStoppedIsReportedToTheClientThatMovedAsSuch) {
    ClientEnd other;
    scpi::Session watcher{core, "SCPI 127.0.0.1:40001", false, "ZELK,test,0,1", other};
    endNextMove();
    bus.requestAtWait = 0; // the move would go on
    send("MOVE:REL 10\n*OPC?\n");
    runPosted([&watcher] { watcher.received("STOP\n"); });
    EXPECT_EQ(bus.lines().at(1), "E");
    EXPECT_EQ(client.replies, Strings{"1"});
    EXPECT_EQ(nextError(), R"(-200,"Execution error; move stopped by another client")")
        << "the move did not complete";
    watcher.received("SYST:ERR?\n");
    EXPECT_EQ(other.replies, Strings{R"(0,"No error")"});
}

// A session counts as a client from construction to destruction, which is why the fixture alone
// already gives 1 and the inner block raises the count to 2 for its duration.
TEST_F(SessionTest, TheOperatorSeesTheClientsAndWhoseMoveRuns) {
    const auto connected = remote::Indication::connected;
    EXPECT_EQ(port.indication, connected(1));
    send("MOVE:REL 10\n");
    // The move is shown as soon as it is accepted, before its start has run.
    EXPECT_EQ(port.indication, remote::Indication::movingFrom("SCPI 127.0.0.1:40000"));
    endNextMove();
    runPosted();
    EXPECT_EQ(port.indication, connected(1));
    {
        ClientEnd other;
        scpi::Session watcher{core, "SCPI 127.0.0.1:40001", false, "x", other};
        EXPECT_EQ(port.indication, connected(2));
    }
    EXPECT_EQ(port.indication, connected(1));
}

// The line is a std::string because one case contains a NUL byte, at which a C string would end.
struct BadLine {
    std::string line;
    const char* error;
};

// Each line must leave exactly one error, so the queue is read twice and the second read must find
// it empty. The number cases separate two limits: 2147483648 does not fit in 32 bits, while
// 8000001 fits but exceeds the step range.
TEST_F(SessionTest, EveryBadLineQueuesOneErrorSendsNothingAndTheSessionGoesOn) {
    const BadLine cases[] = {
        {std::string(5000, 'A'), R"(-223,"Too much data; a line holds at most 4096 bytes")"},
        {"MOVE:REL 1\xC3\xA9", R"(-101,"Invalid character; only printable ASCII is taken")"},
        {std::string("POS?\0", 5), R"(-101,"Invalid character; only printable ASCII is taken")"},
        {"FOO:BAR 1", R"(-113,"Undefined header")"},
        {"MOVE 1", R"(-113,"Undefined header")"},
        {"STAT", R"(-113,"Undefined header")"},
        {"MOVE:REL? 1", R"(-113,"Undefined header")"},
        {"MOVE:REL:X 1", R"(-113,"Undefined header")"},
        {"MOVE:REL", R"(-109,"Missing parameter")"},
        {"*IDN? 1", R"(-108,"Parameter not allowed")"},
        {"MOVE:REL 1,2", R"(-108,"Parameter not allowed; one number is taken")"},
        {"MOVE:REL abc", R"(-104,"Data type error; an integer is expected")"},
        {"MOVE:REL 1.5", R"(-104,"Data type error; an integer is expected")"},
        {"MOVE:REL -", R"(-104,"Data type error; an integer is expected")"},
        {"MOVE:REL 99999999999", R"(-222,"Data out of range; the number does not fit in 32 bits")"},
        {"MOVE:REL 2147483648", R"(-222,"Data out of range; the number does not fit in 32 bits")"},
        {"MOVE:REL 8000001", R"(-222,"Data out of range; step amount must be 0 to 8000000")"},
        {"MOVE:REL -8000001", R"(-222,"Data out of range; step amount must be 0 to 8000000")"},
        {"SPEED:INIT 9", R"(-222,"Data out of range; initial speed must be 10 to 9999")"},
        {"SPEED:RATE 10000", R"(-222,"Data out of range; rate must be 1 to 9999")"},
        {"SPEED:DRIVE 0", R"(-222,"Data out of range; drive speed must be 1 to 999999")"},
        {"AXIS 7", R"(-222,"Data out of range; axis must be 1 to 6")"},
        {"HOME 0", R"(-222,"Data out of range; origin mode must be 1 to 6")"},
        {"POS -8000001", R"(-222,"Data out of range; position must be -8000000 to 8000000")"},
    };
    for (const BadLine& c : cases) {
        bus.clear();
        EXPECT_EQ(send(c.line + "\r\n"), Strings{}) << c.line.substr(0, 40);
        // A move accepted by mistake would reach the bus only from its queued start, so the posted
        // events run before the count.
        runPosted();
        EXPECT_EQ(bus.count(), 0U) << c.line.substr(0, 40);
        EXPECT_EQ(send("SYST:ERR?\nSYST:ERR?\n"), (Strings{c.error, R"(0,"No error")"}))
            << c.line.substr(0, 40);
    }
    EXPECT_EQ(port.entries[Entry::InitialSpeed], "100");
    EXPECT_EQ(send("*IDN?\n"), Strings{"ZELK,test,0,1"});
}

// A leading colon and surrounding blanks are ignored. With no move awaited, *OPC? answers at once.
TEST_F(SessionTest, KeywordsTakeTheirShortAndLongFormsInAnyCase) {
    EXPECT_EQ(
        send("system:error?\nSyst:Err?\n:syst:err?\nposition?\npos?\n  POS?  \n*opc?\n"),
        (Strings{R"(0,"No error")", R"(0,"No error")", R"(0,"No error")", "0", "0", "0", "1"}));
    EXPECT_EQ(send("\n   \n"), Strings{}) << "blank lines are no commands";
    EXPECT_EQ(nextError(), R"(0,"No error")");
}

TEST_F(SessionTest, TheErrorQueueKeepsSixteenAndSaysWhenItOverflowed) {
    for (int i = 0; i < 20; ++i) {
        send("FOO\n");
    }
    // Reads one fewer than the queue holds: the last place was given to the overflow error, and
    // the errors that came after it were lost.
    for (std::size_t i = 0; i + 1 < scpi::Session::kErrorQueueSize; ++i) {
        EXPECT_EQ(nextError(), R"(-113,"Undefined header")");
    }
    EXPECT_EQ(nextError(), R"(-350,"Queue overflow")");
    EXPECT_EQ(nextError(), R"(0,"No error")");
    // *CLS empties the queue, so the error made just before it is gone.
    send("FOO\n*CLS\n");
    EXPECT_EQ(nextError(), R"(0,"No error")");
}

// The line ending may itself be split, with the carriage return in one piece and the newline in
// the next. The second half covers a client that keeps sending while its lines are held.
TEST_F(SessionTest, LinesMayArriveInPiecesAndAHeldSessionTakesNoMoreThanALine) {
    EXPECT_EQ(send("*ID"), Strings{});
    EXPECT_EQ(send("N?\r"), Strings{});
    EXPECT_EQ(send("\n"), Strings{"ZELK,test,0,1"});

    send("MOVE:REL 10\n*OPC?\n");
    std::string flood;
    // Six bytes a line: for a limit of 4096 the loop stops at 683 lines, 4098 bytes.
    while (flood.size() < scpi::kMaxLine) {
        flood += "*IDN?\n";
    }
    EXPECT_EQ(send(flood), Strings{}) << "held behind the *OPC?";
    // Tells the owner of the connection to stop reading, which bounds what a held session stores.
    EXPECT_FALSE(session.wantsInput());
    endNextMove();
    runPosted();
    // One reply for the *OPC? and one for each held line, 684 with the numbers above, so nothing
    // already taken in was lost.
    EXPECT_EQ(client.replies.size(), 1 + flood.size() / 6);
    EXPECT_TRUE(session.wantsInput());
    // The session calls resume on its peer once it has room again; without that call, a reader
    // that had paused would not know to go on.
    EXPECT_GT(client.resumes, 0);
}

} // namespace
