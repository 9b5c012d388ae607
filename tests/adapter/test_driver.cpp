// The adapter driver on a scripted stream: the bytes each call sends the adapter, and the
// status word and error code it gives back.
#include "ScriptStream.h"
#include "adapter/AdapterDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace zelk::gpib;
using zelk::adapter::AdapterDriver;
using zelk::test::ScriptStream;

constexpr int kBoard = 16;
constexpr int kDevice = 17;
constexpr std::string_view kSetUp = "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++eot_enable 0\n++ver\n";

class Adapter : public ::testing::Test {
  protected:
    Adapter() {
        auto owned = std::make_unique<ScriptStream>();
        stream = owned.get();
        driver = std::make_unique<AdapterDriver>(std::move(owned));
    }

    // The board found and the controller addressed, as the link opens them.
    void openDevice() {
        ASSERT_EQ(driver->ibfind("GPIB0"), kBoard);
        ASSERT_EQ(driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), kDevice);
        stream->take();
    }
    void answer(const std::string& line, const std::string& reply) {
        stream->answers[line] = {reply};
    }
    [[nodiscard]] int status() const { return driver->threadIbsta(); }
    [[nodiscard]] int error() const { return driver->threadIberr(); }

    ScriptStream* stream = nullptr;
    std::unique_ptr<AdapterDriver> driver;
};

TEST_F(Adapter, FindingTheBoardSetsTheAdapterUpAndChecksThatItAnswers) {
    EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
    EXPECT_EQ(status(), kCmpl);
    EXPECT_EQ(stream->take(), kSetUp);
    EXPECT_EQ(driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), kDevice);
    EXPECT_EQ(stream->take(), "++addr 7\n");

    // Choosing the board again opens the stream again and sets everything up anew.
    EXPECT_EQ(driver->ibonl(kBoard, 0), kCmpl);
    EXPECT_FALSE(stream->isOpen());
    EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
    EXPECT_EQ(stream->take(), kSetUp);
    EXPECT_EQ(stream->opens, 2);
}

TEST_F(Adapter, TheBoardCannotBeFound) {
    struct Case {
        const char* name;
        std::function<void(ScriptStream&)> arrange;
        const char* board;
        int error;
        std::string_view sent;
    };
    const std::array<Case, 4> cases{{
        {"another board", nullptr, "GPIB1", kEneb, ""},
        {"the stream does not open", [](ScriptStream& s) { s.refuseOpen = true; }, "GPIB0", kEdvr,
         ""},
        {"nothing answers", [](ScriptStream& s) { s.answers.clear(); }, "GPIB0", kEdvr, kSetUp},
        {"the stream breaks", [](ScriptStream& s) { s.failWrites = true; }, "GPIB0", kEdvr, ""},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stream->refuseOpen = false;
        stream->failWrites = false;
        stream->answers = ScriptStream().answers;
        if (c.arrange) {
            c.arrange(*stream);
        }
        EXPECT_EQ(driver->ibfind(c.board), -1);
        EXPECT_EQ(status(), kErr);
        EXPECT_EQ(error(), c.error);
        EXPECT_EQ(stream->take(), c.sent);
        EXPECT_FALSE(stream->isOpen());
        // Without a board there is no device either.
        EXPECT_EQ(driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), -1);
        EXPECT_EQ(error(), kEneb);
    }
}

// One call on the open device: what it sends, what it returns, and what it hands back.
struct CallCase {
    const char* name;
    std::function<int(AdapterDriver&, std::string&)> call; // the string gets the outputs
    std::string sent;
    std::string replies; // what the adapter answers the last line sent
    int result;
    std::string out;
};

void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class EachCall : public Adapter, public ::testing::WithParamInterface<CallCase> {};

TEST_P(EachCall, SendsItsLinesAndGivesItsStatus) {
    const CallCase& c = GetParam();
    openDevice();
    const auto lastLine = c.sent.substr(c.sent.rfind('\n', c.sent.size() - 2) + 1);
    if (!c.replies.empty()) {
        answer(lastLine, c.replies);
    }
    std::string out;
    EXPECT_EQ(c.call(*driver, out), c.result);
    EXPECT_EQ(status(), c.result);
    EXPECT_EQ(stream->take(), c.sent);
    EXPECT_EQ(out, c.out);
}

int listener(AdapterDriver& d, std::string& out) {
    short found = 5;
    const int status = d.ibln(kDevice, 7, kNoSad, &found);
    out = std::to_string(found);
    return status;
}

int readReply(AdapterDriver& d, std::string& out, long count) {
    std::string buffer(static_cast<std::size_t>(count), '.');
    const int status = d.ibrd(kDevice, buffer.data(), count);
    out = buffer;
    return status;
}

int poll(AdapterDriver& d, std::string& out) {
    char statusByte = 0;
    const int status = d.ibrsp(kDevice, &statusByte);
    out = std::to_string(static_cast<unsigned char>(statusByte));
    return status;
}

INSTANTIATE_TEST_SUITE_P(
    Adapter, EachCall,
    ::testing::Values(
        CallCase{"ibconfig",
                 [](AdapterDriver& d, std::string&) { return d.ibconfig(kBoard, kIbcAutopoll, 0); },
                 "", "", kCmpl, ""},
        CallCase{"ibln_answered", listener, "++read_tmo_ms 100\n++spoll 7\n", "0\r\n", kCmpl, "1"},
        CallCase{"ibln_unanswered", listener, "++read_tmo_ms 100\n++spoll 7\n", "", kCmpl, "0"},
        CallCase{"ibwrt",
                 [](AdapterDriver& d, std::string&) { return d.ibwrt(kDevice, "A1+?IB\r\n", 8); },
                 "A1\x1b+?IB\x1b\r\x1b\n\n", "", kCmpl, ""},
        CallCase{"ibrd", [](AdapterDriver& d, std::string& o) { return readReply(d, o, 8); },
                 "++read_tmo_ms 1000\n++read 10\n", "+1234\r\n", kCmpl | kEnd, "+1234\r\n."},
        CallCase{"ibrd_binary", [](AdapterDriver& d, std::string& o) { return readReply(d, o, 4); },
                 "++read_tmo_ms 1000\n++read 10\n", "\x80\r\n", kCmpl | kEnd, "\x80\r\n."},
        CallCase{"ibrd_timeout",
                 [](AdapterDriver& d, std::string& o) { return readReply(d, o, 4); },
                 "++read_tmo_ms 1000\n++read 10\n", "12", kErr | kTimo, "12.."},
        CallCase{"ibrsp", poll, "++read_tmo_ms 1000\n++spoll 7\n", "64\r\n", kCmpl, "64"},
        CallCase{"ibwait_request", [](AdapterDriver& d, std::string&) { return d.ibwait(0, 0); },
                 "++srq\n", "1\r\n", kCmpl | kSrqi, ""},
        CallCase{"ibwait_quiet", [](AdapterDriver& d, std::string&) { return d.ibwait(kBoard, 0); },
                 "++srq\n", "0\r\n", kCmpl, ""},
        CallCase{"ibonl_device", [](AdapterDriver& d, std::string&) { return d.ibonl(kDevice, 0); },
                 "", "", kCmpl, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Adapter, ASettingGoesToTheAdapterOnlyWhenItChanges) {
    openDevice();
    answer("++read 10\n", "1\r\n");
    std::array<char, 8> buffer{};
    driver->ibrd(kDevice, buffer.data(), 8);
    driver->ibrd(kDevice, buffer.data(), 8);
    EXPECT_EQ(stream->take(), "++read_tmo_ms 1000\n++read 10\n++read 10\n");

    // The listener check polls with a short time-out; the next read puts the device's back.
    short found = 0;
    driver->ibln(kBoard, 7, kNoSad, &found);
    driver->ibrd(kDevice, buffer.data(), 8);
    EXPECT_EQ(stream->take(), "++read_tmo_ms 100\n++spoll 7\n++read_tmo_ms 1000\n++read 10\n");

    // A second device: its address, its time-out and its end of writes, each once.
    const int other = driver->ibdev(0, 5, 0x60, 9, 0, kEosWord);
    driver->ibwrt(other, "X", 1);
    driver->ibwrt(other, "Y", 1);
    driver->ibrd(other, buffer.data(), 8);
    driver->ibwrt(kDevice, "Z", 1);
    EXPECT_EQ(stream->take(), "++addr 5 96\n++eoi 0\nX\nY\n++read_tmo_ms 100\n++read 10\n"
                              "++addr 7\n++eoi 1\nZ\n");
}

TEST_F(Adapter, AReplyLongerThanTheReadWaitsForTheNextRead) {
    openDevice();
    answer("++read 10\n", "123456\r\n");
    std::string buffer(4, '.');
    EXPECT_EQ(driver->ibrd(kDevice, buffer.data(), 4), kCmpl);
    EXPECT_EQ(buffer, "1234");
    EXPECT_EQ(driver->ibrd(kDevice, buffer.data(), 4), kCmpl | kEnd);
    EXPECT_EQ(buffer, "56\r\n");
    EXPECT_EQ(stream->take(), "++read_tmo_ms 1000\n++read 10\n");

    // A write drops what is left.
    EXPECT_EQ(driver->ibrd(kDevice, buffer.data(), 4), kCmpl);
    driver->ibwrt(kDevice, "Q", 1);
    EXPECT_EQ(driver->ibrd(kDevice, buffer.data(), 4), kCmpl);
    EXPECT_EQ(buffer, "1234");
}

TEST_F(Adapter, WhatArrivesUnaskedIsDroppedBeforeTheNextAnswer) {
    openDevice();
    answer("++spoll 7\n", "64\r\n");
    stream->incoming = "7\r\n0\r\n"; // a late reply and noise
    char statusByte = 0;
    EXPECT_EQ(driver->ibrsp(kDevice, &statusByte), kCmpl);
    EXPECT_EQ(statusByte, 64);
}

TEST_F(Adapter, AnswersThatMakeNoSenseFailTheCall) {
    struct Case {
        const char* name;
        std::string line;
        std::string reply;
        std::function<int(AdapterDriver&)> call;
    };
    char statusByte = 0;
    short found = 0;
    std::array<char, 8> buffer{};
    const std::array<Case, 5> cases{{
        {"a poll answered with words", "++spoll 7\n", "ready\r\n",
         [&](AdapterDriver& d) { return d.ibrsp(kDevice, &statusByte); }},
        {"a poll answered past a byte", "++spoll 7\n", "256\r\n",
         [&](AdapterDriver& d) { return d.ibrsp(kDevice, &statusByte); }},
        {"a listener check answered with words", "++spoll 7\n", "?\r\n",
         [&](AdapterDriver& d) { return d.ibln(kDevice, 7, 0, &found); }},
        {"an SRQ line that is neither 0 nor 1", "++srq\n", "2\r\n",
         [](AdapterDriver& d) { return d.ibwait(0, 0); }},
        {"a reply without end", "++read 10\n", std::string(AdapterDriver::kMaxReply + 10, 'x'),
         [&](AdapterDriver& d) { return d.ibrd(kDevice, buffer.data(), 8); }},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openDevice();
        answer(c.line, c.reply);
        EXPECT_EQ(c.call(*driver), kErr);
        EXPECT_EQ(error(), kEdvr);
        EXPECT_EQ(statusByte, 0);
        driver->ibonl(kDevice, 0);
    }
}

TEST_F(Adapter, AnAnswerThatNeverComesTimesOut) {
    openDevice();
    char statusByte = 0;
    EXPECT_EQ(driver->ibrsp(kDevice, &statusByte), kErr | kTimo);
    EXPECT_EQ(error(), kEabo);
    EXPECT_EQ(driver->ibwait(0, 0), kErr | kTimo);
    EXPECT_EQ(error(), kEabo);
    // The stream stays open: a device that does not answer is no broken adapter.
    answer("++srq\n", "0\r\n");
    EXPECT_EQ(driver->ibwait(0, 0), kCmpl);
}

// Each call on the open device, once its stream has failed in the way the case names.
struct Failure {
    const char* name;
    std::function<void(ScriptStream&)> breakIt;
    bool readsOnly = false; // a call that only writes still succeeds
};

TEST_F(Adapter, EveryCallFailsCleanlyOnABrokenStreamAndFindingTheBoardAgainMends) {
    std::array<char, 8> buffer{};
    char statusByte = 0;
    short found = 3;
    struct Call {
        const char* name;
        std::function<void()> call;
        bool writesOnly = false;
    };
    const std::array<Call, 6> calls{{
        {"ibdev", [&] { driver->ibdev(0, 5, kNoSad, kT1s, kEotOn, kEosWord); }, true},
        {"ibln", [&] { driver->ibln(kDevice, 7, 0, &found); }},
        {"ibwrt", [&] { driver->ibwrt(kDevice, "A1\r\n", 4); }, true},
        {"ibrd", [&] { driver->ibrd(kDevice, buffer.data(), 8); }},
        {"ibrsp", [&] { driver->ibrsp(kDevice, &statusByte); }},
        {"ibwait", [&] { driver->ibwait(0, 0); }},
    }};
    const std::array<Failure, 3> failures{{
        {"writes fail", [](ScriptStream& s) { s.failWrites = true; }},
        {"reads fail", [](ScriptStream& s) { s.failReads = true; }, true},
        {"the stream closed", [](ScriptStream& s) { s.close(); }},
    }};
    for (const Failure& failure : failures) {
        for (const Call& c : calls) {
            SCOPED_TRACE(std::string(failure.name) + ", " + c.name);
            stream->failWrites = false;
            stream->failReads = false;
            openDevice();
            answer("++spoll 7\n", "0\r\n");
            answer("++srq\n", "0\r\n");
            answer("++read 10\n", "1\r\n");
            failure.breakIt(*stream);
            c.call();
            if (failure.readsOnly && c.writesOnly) {
                EXPECT_EQ(status(), kCmpl);
            } else {
                EXPECT_EQ(status(), kErr);
                EXPECT_EQ(error(), kEdvr);
                EXPECT_FALSE(stream->isOpen());
                // Every call after it fails the same way, until the board is found again.
                EXPECT_EQ(driver->ibwait(0, 0), kErr);
            }
            stream->failWrites = false;
            stream->failReads = false;
            EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
            EXPECT_EQ(driver->ibwait(0, 0), kCmpl);
            driver->ibonl(kDevice, 0);
            driver->ibonl(kDevice + 1, 0);
        }
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(statusByte, 0);
}

TEST_F(Adapter, BadArgumentsFailWithoutReachingTheAdapter) {
    openDevice();
    std::array<char, 8> buffer{};
    char statusByte = 0;
    short found = 0;
    constexpr int kUnknown = 40;
    const std::array<std::pair<const char*, std::function<int()>>, 12> calls{{
        {"ibconfig", [&] { return driver->ibconfig(kUnknown, kIbcAutopoll, 0); }},
        {"ibdev board", [&] { return driver->ibdev(1, 7, 0, kT1s, 1, kEosWord); }},
        {"ibdev address", [&] { return driver->ibdev(0, 31, 0, kT1s, 1, kEosWord); }},
        {"ibdev read to EOI only", [&] { return driver->ibdev(0, 7, 0, kT1s, 1, 0); }},
        {"ibln descriptor", [&] { return driver->ibln(kUnknown, 7, 0, &found); }},
        {"ibln address", [&] { return driver->ibln(kDevice, 7, 5, &found); }},
        {"ibonl", [&] { return driver->ibonl(kUnknown, 0); }},
        {"ibwrt count", [&] { return driver->ibwrt(kDevice, "A", -1); }},
        {"ibrd descriptor", [&] { return driver->ibrd(kBoard, buffer.data(), 8); }},
        {"ibrsp descriptor", [&] { return driver->ibrsp(kUnknown, &statusByte); }},
        {"ibwait mask", [&] { return driver->ibwait(0, kSrqi); }},
        {"ibwait descriptor", [&] { return driver->ibwait(kUnknown, 0); }},
    }};
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        const int result = call();
        EXPECT_TRUE(result == kErr || result == -1) << result;
        EXPECT_EQ(status(), kErr);
        EXPECT_EQ(error(), std::string_view(name) == "ibdev board" ? kEneb : kEarg);
    }
    EXPECT_EQ(stream->take(), "");
}

} // namespace
