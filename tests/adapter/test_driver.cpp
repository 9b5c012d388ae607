// The adapter driver on a scripted stream: the bytes each call sends the adapter, and the
// status word and error code it gives back.
#include "ScriptStream.h"
#include "adapter/AdapterDriver.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zelk::gpib;
using zelk::adapter::AdapterDriver;
using zelk::test::ScriptStream;

constexpr int kBoard = 16;
constexpr int kDevice = 17;
// The synchronising query with its tag.
std::string sync(int tag) {
    return "++addr " + std::to_string(tag) + "\n++addr\n++ver\n";
}
// The probe, then the set-up in bursts that fit 64 bytes, each ended by a synchronising query.
std::string prologixSetUp(int tag = 1) {
    return "++ver\n++savecfg 0\n++mode 1\n++auto 0\n++eoi 1\n" + sync(tag) +
           "++eos 3\n++eot_enable 0\n" + sync(tag + 1);
}
const std::string kPrologixSetUp = prologixSetUp();
const std::string kOpenFirmwareSetUp =
    "++ver\n++mode 1\n++auto 0\n++eoi 1\n++eos 3\n" + sync(1) + "++eot_enable 0\n" + sync(2);

// A driver on a scripted stream, and the lines it reports.
struct Rig {
    Rig() {
        auto owned = std::make_unique<ScriptStream>();
        stream = owned.get();
        driver = std::make_unique<AdapterDriver>(
            std::move(owned), [this](const std::string& line) { reports.push_back(line); });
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
    std::vector<std::string> reports;
};

class Adapter : public ::testing::Test, public Rig {};

TEST_F(Adapter, FindingTheBoardSetsEachKindOfAdapterUpAsItWants) {
    struct Case {
        const char* version;
        std::string sent;
    };
    const std::array<Case, 3> cases{{
        {ScriptStream::kPrologix, kPrologixSetUp},
        // Its "++savecfg" would write the flash: never sent.
        {ScriptStream::kOpenFirmware, kOpenFirmwareSetUp},
        // Unknown: the manual's commands, and no "++savecfg" either.
        {"GPIB-ETHERNET 2.1\r\n", kOpenFirmwareSetUp},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Rig fresh;
        fresh.stream->version = c.version;
        EXPECT_EQ(fresh.driver->ibfind("GPIB0"), kBoard);
        EXPECT_EQ(fresh.status(), kCmpl);
        EXPECT_EQ(fresh.stream->take(), c.sent);
        EXPECT_EQ(fresh.driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), kDevice);
        EXPECT_EQ(fresh.stream->take(), "++addr 7\n");
        EXPECT_TRUE(fresh.reports.empty());
    }
}

TEST_F(Adapter, TheStreamStaysOpenWhileTheBoardIsOfflineAndFoundAgain) {
    openDevice();
    EXPECT_EQ(driver->ibonl(kDevice, 0), kCmpl);
    EXPECT_EQ(driver->ibonl(kBoard, 0), kCmpl);
    EXPECT_TRUE(stream->isOpen());
    // Found again: one synchronising query shows that the adapter still answers.
    EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
    EXPECT_EQ(stream->take(), "++addr 3\n++addr\n++ver\n");
    EXPECT_EQ(driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), kDevice);
    EXPECT_EQ(stream->take(), "++addr 7\n");
    EXPECT_EQ(stream->opens, 1);

    // An adapter that no longer answers on the open stream is opened and set up anew.
    stream->version.clear();
    driver->ibonl(kBoard, 0);
    stream->version = ScriptStream::kPrologix;
    stream->lostWrites = 1;
    EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
    EXPECT_EQ(stream->take(), sync(4) + prologixSetUp(5));
    EXPECT_EQ(stream->opens, 2);
}

TEST_F(Adapter, ABoardThatRestartsWhenItsPortOpensIsAskedUntilItAnswers) {
    stream->lostWrites = 7; // the first probes vanish
    stream->incoming = "\xf0\x0e garbage of the boot";
    EXPECT_EQ(driver->ibfind("GPIB0"), kBoard);
    std::string probes;
    for (int i = 0; i < 7; ++i) {
        probes += "++ver\n";
    }
    EXPECT_EQ(stream->take(), probes + kPrologixSetUp);
    EXPECT_TRUE(reports.empty());
}

TEST_F(Adapter, TheBoardCannotBeFound) {
    struct Case {
        const char* name;
        std::function<void(ScriptStream&)> arrange;
        const char* board;
        int error;
        std::string sent;
        std::vector<std::string> reported;
    };
    std::string probes;
    for (int i = 0; i < AdapterDriver::kProbeMs / AdapterDriver::kProbeEveryMs; ++i) {
        probes += "++ver\n";
    }
    const std::array<Case, 4> cases{{
        {"another board", nullptr, "GPIB1", kEneb, "", {}},
        {"the stream does not open",
         [](ScriptStream& s) { s.refuseOpen = true; },
         "GPIB0",
         kEdvr,
         "",
         {"/dev/ttyUSB0: Permission denied"}},
        {"nothing answers",
         [](ScriptStream& s) { s.version.clear(); },
         "GPIB0",
         kEdvr,
         probes,
         {"/dev/ttyUSB0: no adapter answers (\"++ver\" unanswered for 3 s)"}},
        {"the stream breaks",
         [](ScriptStream& s) { s.failWrites = true; },
         "GPIB0",
         kEdvr,
         "",
         {"/dev/ttyUSB0: no adapter answers (\"++ver\" unanswered for 3 s)"}},
    }};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig fresh;
        if (c.arrange) {
            c.arrange(*fresh.stream);
        }
        EXPECT_EQ(fresh.driver->ibfind(c.board), -1);
        EXPECT_EQ(fresh.status(), kErr);
        EXPECT_EQ(fresh.error(), c.error);
        EXPECT_EQ(fresh.stream->take(), c.sent);
        EXPECT_FALSE(fresh.stream->isOpen());
        EXPECT_EQ(fresh.reports, c.reported) << "one line for each failed choice";
        // Without a board there is no device either.
        EXPECT_EQ(fresh.driver->ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), -1);
        EXPECT_EQ(fresh.error(), kEneb);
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
    const char* version = ScriptStream::kPrologix;
};

void PrintTo(const CallCase& c, std::ostream* os) {
    *os << c.name;
}

class EachCall : public Adapter, public ::testing::WithParamInterface<CallCase> {};

TEST_P(EachCall, SendsItsLinesAndGivesItsStatus) {
    const CallCase& c = GetParam();
    stream->version = c.version;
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

int write(AdapterDriver& d, std::string& /*out*/) {
    return d.ibwrt(kDevice, "A1+?IB\r\n", 8);
}

INSTANTIATE_TEST_SUITE_P(
    Adapter, EachCall,
    ::testing::Values(
        CallCase{"ibconfig",
                 [](AdapterDriver& d, std::string&) { return d.ibconfig(kBoard, kIbcAutopoll, 0); },
                 "", "", kCmpl, ""},
        CallCase{"ibln_answered", listener, "++read_tmo_ms 100\n++spoll 7\n", "0\r\n", kCmpl, "1"},
        CallCase{"ibln_unanswered", listener, "++read_tmo_ms 100\n++spoll 7\n", "", kCmpl, "0"},
        CallCase{"ibwrt", write, "A1\x1b+?IB\x1b\r\x1b\n\n", "", kCmpl, ""},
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
                 "", "", kCmpl, ""},
        // The open firmware: EOI on for the write, off for the read, which ends at LF.
        CallCase{"open_firmware_ibwrt", write, "A1\x1b+?IB\x1b\r\x1b\n\n", "", kCmpl, "",
                 ScriptStream::kOpenFirmware},
        CallCase{"open_firmware_ibrd",
                 [](AdapterDriver& d, std::string& o) { return readReply(d, o, 8); },
                 "++read_tmo_ms 1000\n++eoi 0\n++eor 2\n++read\n", "+1234\r\n", kCmpl | kEnd,
                 "+1234\r\n.", ScriptStream::kOpenFirmware}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Adapter, ASettingGoesToTheAdapterOnlyWhenItChanges) {
    openDevice();
    answer("++read 10\n", "1\r\n");
    std::array<char, 8> buffer{};
    driver->ibrd(kDevice, buffer.data(), 8);
    driver->ibrd(kDevice, buffer.data(), 8);
    EXPECT_EQ(stream->take(), "++read_tmo_ms 1000\n++read 10\n++read 10\n");

    // The listener check polls with a short time-out; the next read puts the device's back.
    answer("++spoll 7\n", "0\r\n");
    short found = 0;
    driver->ibln(kBoard, 7, kNoSad, &found);
    driver->ibrd(kDevice, buffer.data(), 8);
    EXPECT_EQ(stream->take(), "++read_tmo_ms 100\n++spoll 7\n++read_tmo_ms 1000\n++read 10\n");

    // A second device: its address, its time-out and its end of writes, each once.
    const int other = driver->ibdev(0, 5, 0x60, 9, 0, kEosWord);
    driver->ibwrt(other, "X", 1);
    driver->ibwrt(other, "Y", 1);
    answer("++read 10\n", "");
    stream->answers.erase("++read 10\n");
    stream->incoming.clear();
    driver->ibwrt(kDevice, "Z", 1);
    EXPECT_EQ(stream->take(), "++addr 5 96\n++eoi 0\nX\nY\n++addr 7\n++eoi 1\nZ\n");
}

TEST_F(Adapter, TheOpenFirmwareTogglesEoiOnlyBetweenWritesAndReads) {
    stream->version = ScriptStream::kOpenFirmware;
    openDevice();
    answer("++read\n", "1\r\n");
    std::array<char, 8> buffer{};
    driver->ibwrt(kDevice, "Q", 1);
    driver->ibrd(kDevice, buffer.data(), 8);
    driver->ibrd(kDevice, buffer.data(), 8);
    driver->ibwrt(kDevice, "Q", 1);
    EXPECT_EQ(stream->take(), "Q\n++read_tmo_ms 1000\n++eoi 0\n++eor 2\n++read\n++read\n"
                              "++eoi 1\nQ\n");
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

TEST_F(Adapter, ALateAnswerIsNeverTakenForTheNextQuestionsAnswer) {
    openDevice();
    // The listener check's answer comes after the driver stopped waiting.
    short found = 3;
    EXPECT_EQ(driver->ibln(kDevice, 7, kNoSad, &found), kCmpl);
    EXPECT_EQ(found, 0);
    stream->incoming = "0\r\n";
    answer("++read 10\n", "1234\r\n");
    std::array<char, 8> buffer{};
    // The next question goes after a tagged query, and what came before its answer is dropped.
    EXPECT_EQ(driver->ibrd(kDevice, buffer.data(), 8), kCmpl | kEnd);
    EXPECT_EQ(std::string(buffer.data(), 6), "1234\r\n");
    EXPECT_EQ(stream->take(), "++read_tmo_ms 100\n++spoll 7\n"
                              "++addr 3\n++addr\n++ver\n"
                              "++addr 7\n++read_tmo_ms 1000\n++read 10\n");

    // In step, what arrives unasked (a refusal, noise) also makes the driver synchronise.
    stream->incoming = "Invalid parameter\r\n7\r\n";
    answer("++spoll 7\n", "64\r\n");
    char statusByte = 0;
    EXPECT_EQ(driver->ibrsp(kDevice, &statusByte), kCmpl);
    EXPECT_EQ(statusByte, 64);
    EXPECT_EQ(stream->take(), sync(4) + "++spoll 7\n");
    EXPECT_EQ(driver->ibrsp(kDevice, &statusByte), kCmpl);
    EXPECT_EQ(stream->take(), "++spoll 7\n");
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
        {"a poll answered with words", "++spoll 7\n", "Invalid parameter\r\n",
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
        stream->answers.clear();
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
    EXPECT_TRUE(stream->isOpen());
}

TEST_F(Adapter, EveryCallFailsCleanlyOnABrokenStreamAndAWriteOpensItAgain) {
    std::array<char, 8> buffer{};
    char statusByte = 0;
    short found = 3;
    struct Call {
        const char* name;
        std::function<void()> call;
        bool writesOnly = false;
    };
    const std::array<Call, 5> calls{{
        {"ibdev", [&] { driver->ibdev(0, 5, kNoSad, kT1s, kEotOn, kEosWord); }, true},
        {"ibln", [&] { driver->ibln(kDevice, 7, 0, &found); }},
        {"ibrd", [&] { driver->ibrd(kDevice, buffer.data(), 8); }},
        {"ibrsp", [&] { driver->ibrsp(kDevice, &statusByte); }},
        {"ibwait", [&] { driver->ibwait(0, 0); }},
    }};
    struct Failure {
        const char* name;
        std::function<void(ScriptStream&)> breakIt;
        bool readsOnly = false; // a call that only writes still succeeds
    };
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
                // Every read after it fails the same way; nothing is sent.
                stream->take();
                EXPECT_EQ(driver->ibwait(0, 0), kErr);
                EXPECT_EQ(stream->take(), "");
            }
            stream->failWrites = false;
            stream->failReads = false;
            // A write opens the stream again, sets the adapter up and sends its line.
            const int opens = stream->opens;
            stream->take();
            EXPECT_EQ(driver->ibwrt(kDevice, "E\r\n", 3), kCmpl);
            if (!(failure.readsOnly && c.writesOnly)) {
                EXPECT_EQ(stream->opens, opens + 1);
                const std::string sent = stream->take();
                EXPECT_TRUE(sent.starts_with("++ver\n++savecfg 0\n")) << sent;
                EXPECT_TRUE(sent.ends_with("\nE\x1b\r\x1b\n\n")) << sent;
            }
            EXPECT_EQ(driver->ibwait(0, 0), kCmpl);
            driver->ibonl(kDevice, 0);
            driver->ibonl(kDevice + 1, 0);
            driver->ibonl(kBoard, 0);
        }
    }
    EXPECT_EQ(found, 3);
    EXPECT_EQ(statusByte, 0);
    EXPECT_TRUE(reports.empty()) << "a write's reopening is no choice of the operator's";
}

TEST_F(Adapter, AWriteAfterAFailureFailsAtOnceWhileTheAdapterIsAway) {
    openDevice();
    stream->close();
    stream->refuseOpen = true;
    EXPECT_EQ(driver->ibwrt(kDevice, "E\r\n", 3), kErr);
    EXPECT_EQ(error(), kEdvr);
    stream->refuseOpen = false;
    EXPECT_EQ(driver->ibwrt(kDevice, "E\r\n", 3), kCmpl);
    EXPECT_EQ(stream->opens, 3);
    EXPECT_EQ(stream->take(), prologixSetUp(3) + "++addr 7\nE\x1b\r\x1b\n\n");
}

TEST_F(Adapter, BadArgumentsFailWithoutReachingTheAdapter) {
    struct Case {
        const char* name;
        const char* version;
        std::function<int(AdapterDriver&)> call;
        int error = kEarg;
    };
    std::array<char, 8> buffer{};
    char statusByte = 0;
    short found = 0;
    constexpr int kUnknown = 40;
    const char* prologix = ScriptStream::kPrologix;
    const char* open = ScriptStream::kOpenFirmware;
    const std::vector<Case> cases{
        {"ibconfig", prologix, [&](AdapterDriver& d) { return d.ibconfig(kUnknown, 7, 0); }},
        {"ibdev board", prologix,
         [&](AdapterDriver& d) { return d.ibdev(1, 7, 0, kT1s, 1, kEosWord); }, kEneb},
        {"ibdev address", prologix,
         [&](AdapterDriver& d) { return d.ibdev(0, 31, 0, kT1s, 1, kEosWord); }},
        {"ibdev read to EOI only", prologix,
         [&](AdapterDriver& d) { return d.ibdev(0, 7, 0, kT1s, 1, 0); }},
        {"ibln descriptor", prologix,
         [&](AdapterDriver& d) { return d.ibln(kUnknown, 7, 0, &found); }},
        {"ibln address", prologix, [&](AdapterDriver& d) { return d.ibln(kDevice, 7, 5, &found); }},
        {"ibonl", prologix, [&](AdapterDriver& d) { return d.ibonl(kUnknown, 0); }},
        {"ibwrt count", prologix, [&](AdapterDriver& d) { return d.ibwrt(kDevice, "A", -1); }},
        {"ibrd descriptor", prologix,
         [&](AdapterDriver& d) { return d.ibrd(kBoard, buffer.data(), 8); }},
        {"ibrsp descriptor", prologix,
         [&](AdapterDriver& d) { return d.ibrsp(kUnknown, &statusByte); }},
        {"ibwait mask", prologix, [&](AdapterDriver& d) { return d.ibwait(0, kSrqi); }},
        {"ibwait descriptor", prologix, [&](AdapterDriver& d) { return d.ibwait(kUnknown, 0); }},
        // What the open firmware refuses: its own address, secondary addresses, and a read
        // to an end byte other than LF or CR.
        {"address 0 on the open firmware", open,
         [&](AdapterDriver& d) { return d.ibdev(0, 0, 0, kT1s, 1, kEosWord); }},
        {"listener at 0 on the open firmware", open,
         [&](AdapterDriver& d) { return d.ibln(kDevice, 0, 0, &found); }},
        {"secondary address on the open firmware", open,
         [&](AdapterDriver& d) { return d.ibdev(0, 7, 0x60, kT1s, 1, kEosWord); }},
        {"end byte on the open firmware", open,
         [&](AdapterDriver& d) { return d.ibdev(0, 7, 0, kT1s, 1, kEosReos | ';'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig fresh;
        fresh.stream->version = c.version;
        fresh.openDevice();
        const int result = c.call(*fresh.driver);
        EXPECT_TRUE(result == kErr || result == -1) << result;
        EXPECT_EQ(fresh.status(), kErr);
        EXPECT_EQ(fresh.error(), c.error);
        EXPECT_EQ(fresh.stream->take(), "");
    }
}

} // namespace
