/*
 * Drives the protocol layer over a fake driver that holds prepared replies, then checks the lines
 * sent and the texts that reach the panel's port. A refresh first asks for the axis state, asks
 * for the status only if that first reply allows it, and reads the position in either case.
 * Failures of a send, a read or the connection show up as texts or as a position of zero, so the
 * tests compare these together with the traffic.
 */
#include "ProtocolRig.h"

#include <gtest/gtest.h>

using zelk::test::kFailed;
using Strings = std::vector<std::string>;

namespace {

class ProtocolTest : public ::testing::Test, protected zelk::test::ProtocolRig {
  protected:
    // A fatal failure here keeps the test body from running without a connection.
    void SetUp() override { ASSERT_TRUE(link.connected()); }
    // Replies of the two status queries as raw bytes.
    void replies(std::string axisReply, std::string statusReply) {
        bus.replies["A1?IB"] = std::move(axisReply);
        bus.replies["A1?IA"] = std::move(statusReply);
    }
};

TEST_F(ProtocolTest, RefreshQueriesAxisStatusAndPosition) {
    // The length is passed because a string built from the bare literal would end at its leading
    // zero byte and come out empty.
    replies("\x80\r\n", std::string("\x00\r\n", 3));
    bus.replies["A1?S"] = "-250\r\n";
    protocol.Refresh();
    // The exact order matters: each query is followed by its own read before the next one goes
    // out. The status reads ask for 4 bytes, the position read for 256.
    EXPECT_EQ(bus.log(),
              (Strings{"ibwrt(17,\"A1?IB\\r\\n\")", "ibrd(17,4)", "ibwrt(17,\"A1?IA\\r\\n\")",
                       "ibrd(17,4)", "ibwrt(17,\"A1?S\\r\\n\")", "ibrd(17,256)"}));
    EXPECT_EQ(port.status, "停止");
    EXPECT_EQ(port.position, "-250");
}

TEST_F(ProtocolTest, TheSelectedAxisNamesEveryLine) {
    port.axis = 3;
    protocol.Refresh();
    // No reply is prepared for axis 3, so A3?IA is never sent, yet A3?S still is.
    EXPECT_EQ(bus.lines(), (Strings{"A3?IB", "A3?S"}))
        << "a failed status check does not skip the position read";
    EXPECT_EQ(port.status, "ＧＰＩＢ受信エラー発生");
}

struct StatusCase {
    const char* name;
    std::string axisReply;
    std::string statusReply;
    const char* text;
    // False where the reply to the axis query already settles the text, so that only one line goes
    // out.
    bool statusQuerySent;
};

class StatusCheckTest : public ProtocolTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusCheckTest, ShowsTheTextOfTheReplies) {
    replies(GetParam().axisReply, GetParam().statusReply);
    protocol.StatusCheck();
    EXPECT_EQ(port.status, GetParam().text);
    const Strings sent = bus.lines();
    EXPECT_EQ(sent.size(), GetParam().statusQuerySent ? 2U : 1U);
}

// The first byte decides, so a line feed ahead of 0x80 counts as not selectable. 0x98 and 0x58
// both contain the bits of 0x18, yet show moving and origin, so those are tested before the
// missing stage. An empty status reply shows moving, never stopped.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusCheckTest,
    ::testing::Values(StatusCase{"Stopped", "\x80\r\n", std::string("\x00\r\n", 3), "停止", true},
                      StatusCase{"NoStage", "\x80\r\n", "\x18\r\n", "ステージ未接続", true},
                      StatusCase{"MovingFirst", "\x80\r\n", "\x98\r\n", "動作中", true},
                      StatusCase{"Origin", "\x80\r\n", "\x58\r\n", "原点検出", true},
                      StatusCase{"AxisNotSelectable", "\x7F\r\n", std::string(1, '\0'),
                                 "軸選択不可能", false},
                      StatusCase{"LineFeedAsFirstByte", "\n\x80\r\n", std::string(1, '\0'),
                                 "軸選択不可能", false},
                      StatusCase{"StatusReplyMissing", "\x80\r\n", "", "動作中", true},
                      StatusCase{"AxisReplyMissing", "", "", "ＧＰＩＢ受信エラー発生", false}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(ProtocolTest, FailedAxisQuerySendShowsTheSendError) {
    bus.script["ibwrt"] = {{.ret = kFailed, .status = kFailed}};
    protocol.StatusCheck();
    EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生");
    // After the failed write there is neither a read nor a second attempt.
    EXPECT_EQ(bus.count(), 1U);
}

TEST_F(ProtocolTest, WithoutConnectionTheRefreshShowsSendErrorAndZero) {
    link.GpibClose();
    // Drops the calls made so far, so the count below covers the refresh alone.
    bus.clear();
    protocol.Refresh();
    EXPECT_EQ(port.status, "ＧＰＩＢ送信エラー発生");
    EXPECT_EQ(port.position, "0");
    EXPECT_EQ(bus.count(), 0U);
}

TEST_F(ProtocolTest, PositionReplyIsReadUpToItsCrLf) {
    // The first reply is padded to 256 bytes, the full size of the read. Without a carriage return
    // before the line feed, "375\n" gives 0. Halves round to even, 12.5 to 12 and 13.5 to 14, and
    // a value beyond 32 bits shows a text instead of a number.
    const std::pair<std::string, std::string> cases[] = {
        {"-250\r\n" + std::string(250, ' '), "-250"},
        {"375\n", "0"},
        {"  +42\r\n", "42"},
        {"12.5\r\n", "12"},
        {"13.5\r\n", "14"},
        {"\r\n", "0"},
        {"X100\r\n", "0"},
        {"1 2 3\r\n", "123"},
        {"99999999999\r\n", "範囲外"},
        {"-2147483648\r\n", "-2147483648"},
    };
    for (const auto& [reply, shown] : cases) {
        // Bytes left unread by one case must not be taken for the reply of the next.
        bus.pending.clear();
        bus.replies["A1?S"] = reply;
        // Emptied so that a refresh that shows nothing cannot pass on the text of the case before;
        // several neighbouring cases expect "0".
        port.position.clear();
        protocol.Refresh();
        EXPECT_EQ(port.position, shown) << reply;
    }
}

TEST_F(ProtocolTest, FailedPositionReadGivesZero) {
    EXPECT_EQ(protocol.PositionRead(), 0);
}

} // namespace
