// The controller's command lines and replies, without the bus.
#include "SimTestSupport.h"

#include <string>
#include <vector>

namespace zelk::sim::test {
namespace {

using SimControllerLines = ControllerFixture;

TEST_F(SimControllerLines, EveryAxisAnswersItsQueries) {
    struct Case {
        int axis;
        char axisByte;
        char statusByte;
    };
    const std::vector<Case> cases{
        {1, '\x80', '\x00'}, {2, '\x80', '\x00'}, {3, '\x80', '\x00'},
        {4, '\x80', '\x00'}, {5, '\x80', '\x18'}, {6, '\x00', '\x18'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis);
        const std::string prefix = "A" + std::to_string(c.axis);
        send(prefix);
        send(prefix + "?IB");
        send(prefix + "?IA");
        send(prefix + "?S");
        EXPECT_EQ(takeReply(), std::string({c.axisByte, '\r', '\n'}));
        EXPECT_EQ(takeReply(), std::string({c.statusByte, '\r', '\n'}));
        EXPECT_EQ(takeReply(), "0\r\n");
        EXPECT_TRUE(controller.pendingReply().empty());
    }
}

TEST_F(SimControllerLines, PositionSetChangesTheCounterOnly) {
    struct Case {
        std::string line;
        std::string reply; // to A1?S afterwards
    };
    const std::vector<Case> cases{
        {"A1#S-250", "-250\r\n"},       {"A1#S-8000000", "-8000000\r\n"},
        {"A1#S+42", "42\r\n"},          {"A1#S0", "0\r\n"},
        {"A1#S8000000", "8000000\r\n"}, {"A1#S2147483648", "8000000\r\n"},
        {"A1#S12a", "8000000\r\n"},     {"A1#S", "8000000\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        send(c.line);
        send("A1?S");
        EXPECT_EQ(takeReply(), c.reply);
        EXPECT_EQ(controller.axis(1).mechanical, SimAxis::kPowerOnPosition);
    }
    EXPECT_EQ(controller.axis(2).counter, 0);
}

TEST_F(SimControllerLines, UnknownAndMalformedLinesAreIgnored) {
    const std::vector<std::string> lines{
        "",
        "X",
        "E1",
        "A7?IB",
        "A0?IB",
        "A12?IB",
        "a1?IB",
        "A1 ?IB",
        "A1?IC",
        "A1?IB?IA",
        "A1*M10",
        "A1*M17",
        "A1*M2",
        "A1#L100R200F1000P100",
        "A1#L100R200F1000P100XG",
        "A1#L100R200F1000P-100UG",
        "A1#L100R200F0P100UG",
        "A1#L0R200F1000P100UG",
        "A1#L100F1000P100UG",
        "A1#L100R200F1000OGX",
        "A1#L100R200F1000P100UGE",
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        send(line);
        EXPECT_TRUE(controller.pendingReply().empty());
        EXPECT_FALSE(controller.axis(1).moving);
        EXPECT_FALSE(controller.requestingService());
    }
    send("A1?S");
    EXPECT_EQ(takeReply(), "0\r\n");
}

TEST_F(SimControllerLines, LinesEndAtCrLfAndMessagesAtEoi) {
    // Several lines in one write, answered in order.
    controller.receive("A1?IB\r\nA5?IA\r\nA1?S\r\n", true);
    EXPECT_EQ(takeReply(), "\x80\r\n");
    EXPECT_EQ(takeReply(), "\x18\r\n");
    EXPECT_EQ(takeReply(), "0\r\n");

    // Without EOI a line goes on in the next write.
    controller.receive("A1?", false);
    controller.receive("S\r\n", true);
    EXPECT_EQ(takeReply(), "0\r\n");

    // EOI drops an unfinished line, and a bare LF ends a garbled one.
    controller.receive("A1?IB", true);
    controller.receive("A1?IB\n", true);
    controller.receive("A1?S\r\n", true);
    EXPECT_EQ(takeReply(), "0\r\n");
    EXPECT_TRUE(controller.pendingReply().empty());
}

TEST_F(SimControllerLines, RepliesAreReadInPieces) {
    send("A1#S-250");
    send("A1?S");
    EXPECT_EQ(controller.pendingReply(), "-250\r\n");
    controller.consumeReply(2);
    EXPECT_EQ(controller.pendingReply(), "50\r\n");
    controller.consumeReply(4);
    EXPECT_TRUE(controller.pendingReply().empty());
}

TEST_F(SimControllerLines, AxesWithoutStageIgnoreMoves) {
    for (const char* line : {"A5#L100R200F1000P100UG", "A6#L100R200F1000P100DG",
                             "A5#L100R200F1000OG", "A6#L100R200F1000OG"}) {
        SCOPED_TRACE(line);
        send(line);
        EXPECT_FALSE(controller.axis(5).moving);
        EXPECT_FALSE(controller.axis(6).moving);
        EXPECT_FALSE(controller.requestingService());
    }
    send("A5?IA");
    EXPECT_EQ(takeReply(), "\x18\r\n");
}

} // namespace
} // namespace zelk::sim::test
