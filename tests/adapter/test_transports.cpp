// The adapter driver on real transports: a pseudo-terminal standing in for a USB adapter's
// serial port, and a loopback TCP connection standing in for an Ethernet adapter.
#include "ScriptedPeer.h"
#include "adapter/AdapterDriver.h"
#include "adapter/SerialStream.h"
#include "adapter/TcpStream.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zelk::gpib;
using zelk::adapter::AdapterDriver;
using zelk::test::ScriptedPeer;
using Lines = std::vector<std::string>;

// The probe and the set-up of an adapter of unknown kind, with the synchronising queries.
Lines setUp(int tag) {
    return {"++ver",          "++mode 1",
            "++auto 0",       "++eoi 1",
            "++eos 3",        "++addr " + std::to_string(tag),
            "++addr",         "++ver",
            "++eot_enable 0", "++addr " + std::to_string(tag + 1),
            "++addr",         "++ver"};
}
const Lines kSetUp = setUp(1);

// A path of this test's own for the link to the pseudo-terminal.
std::string linkPath() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    return (std::filesystem::path(::testing::TempDir()) /
            ("zelk-peer-" + std::to_string(::getpid()) + "-" + test->name()))
        .string();
}

void script(ScriptedPeer& peer) {
    peer.answers["++spoll 7"] = "0\r\n";
    peer.answers["++read 10"] = "1234\r\n";
    peer.answers["++srq"] = "1\r\n";
}

AdapterDriver onPty(const ScriptedPeer& peer) {
    return AdapterDriver(std::make_unique<zelk::adapter::SerialStream>(peer.path()));
}

AdapterDriver onLoopback(const ScriptedPeer& peer) {
    return AdapterDriver(std::make_unique<zelk::adapter::TcpStream>(
        "127.0.0.1", static_cast<std::uint16_t>(peer.port())));
}

// What the link does when it opens the controller and refreshes once, with its results.
std::string openAndRefresh(AdapterDriver& driver) {
    std::string results;
    const auto note = [&](int value) { results += std::to_string(value) + " "; };
    note(driver.ibfind("GPIB0"));
    note(driver.ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord));
    short listener = 0;
    note(driver.ibln(17, 7, kNoSad, &listener));
    note(listener);
    note(driver.ibwrt(17, "A1?IB\r\n", 7));
    std::array<char, 8> reply{};
    note(driver.ibrd(17, reply.data(), 8));
    results += std::string(reply.data(), 6) + " ";
    note(driver.ibwait(0, 0));
    return results;
}

const std::string kRefreshed = "16 17 256 1 256 8448 1234\r\n 4352 ";

Lines refreshLines() {
    Lines lines = kSetUp;
    lines.insert(lines.end(), {"++addr 7", "++read_tmo_ms 100", "++spoll 7", "A1?IB\x1b\r\x1b\n",
                               "++read_tmo_ms 1000", "++read 10", "++srq"});
    return lines;
}

TEST(PseudoTerminal, CarriesTheExchangeAndAClosedTerminalFailsTheNextCall) {
    ScriptedPeer peer = ScriptedPeer::onPseudoTerminal(linkPath());
    script(peer);
    peer.hangUpOn = "++spoll 7";
    peer.answers.erase("++spoll 7");
    peer.start();
    AdapterDriver driver = onPty(peer);

    ASSERT_EQ(driver.ibfind("GPIB0"), 16);
    ASSERT_EQ(driver.ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), 17);
    ASSERT_EQ(driver.ibwrt(17, "A1?IB\r\n", 7), kCmpl);
    std::array<char, 8> reply{};
    ASSERT_EQ(driver.ibrd(17, reply.data(), 8), kCmpl | kEnd);
    EXPECT_EQ(std::string(reply.data(), 6), "1234\r\n");

    // The adapter goes away in the middle of a serial poll.
    char statusByte = 0;
    EXPECT_EQ(driver.ibrsp(17, &statusByte), kErr);
    EXPECT_EQ(driver.threadIberr(), kEdvr);
    EXPECT_EQ(driver.ibwait(0, 0), kErr);
    EXPECT_EQ(driver.threadIberr(), kEdvr);
    // Its serial port is gone with it, and a write cannot open it again.
    EXPECT_EQ(driver.ibwrt(17, "E\r\n", 3), kErr);
    EXPECT_EQ(driver.ibfind("GPIB0"), -1);

    Lines expected = kSetUp;
    expected.insert(expected.end(), {"++addr 7", "A1?IB\x1b\r\x1b\n", "++read_tmo_ms 1000",
                                     "++read 10", "++spoll 7"});
    EXPECT_EQ(peer.lines(), expected);
}

TEST(PseudoTerminal, OpensAndRefreshes) {
    ScriptedPeer peer = ScriptedPeer::onPseudoTerminal(linkPath());
    script(peer);
    peer.start();
    AdapterDriver driver = onPty(peer);
    EXPECT_EQ(openAndRefresh(driver), kRefreshed);
    EXPECT_EQ(peer.lines(), refreshLines());
}

TEST(Loopback, OpensAndRefreshes) {
    ScriptedPeer peer = ScriptedPeer::onLoopback();
    script(peer);
    peer.start();
    AdapterDriver driver = onLoopback(peer);
    EXPECT_EQ(openAndRefresh(driver), kRefreshed);
    EXPECT_EQ(peer.lines(), refreshLines());
}

TEST(PseudoTerminal, ATerminalThatHungUpIsClosedByTheNextCall) {
    ScriptedPeer peer = ScriptedPeer::onPseudoTerminal(linkPath());
    peer.hangUpOn = "++srq";
    peer.start();
    zelk::adapter::SerialStream stream(peer.path());
    const auto now = [] { return std::chrono::steady_clock::now(); };
    ASSERT_TRUE(stream.open(now()));
    ASSERT_TRUE(stream.write("++srq\n", now() + std::chrono::seconds(1)));
    // Nothing watches the port between calls; the next one finds the hang-up at once.
    std::string got;
    const auto start = now();
    EXPECT_EQ(stream.read(got, now() + std::chrono::seconds(5)), -1);
    EXPECT_LT(now() - start, std::chrono::seconds(1));
    EXPECT_FALSE(stream.isOpen());
}

TEST(Loopback, ADroppedConnectionFailsTheWaitAndAWriteReconnects) {
    ScriptedPeer peer = ScriptedPeer::onLoopback();
    script(peer);
    peer.hangUpOn = "++srq";
    peer.start();
    AdapterDriver driver = onLoopback(peer);
    ASSERT_EQ(driver.ibfind("GPIB0"), 16);
    ASSERT_EQ(driver.ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), 17);

    EXPECT_EQ(driver.ibwait(0, 0), kErr);
    EXPECT_EQ(driver.threadIberr(), kEdvr);
    std::array<char, 8> reply{};
    EXPECT_EQ(driver.ibrd(17, reply.data(), 8), kErr) << "a read does not reconnect";
    // The write connects again, sets the adapter up and sends its line.
    EXPECT_EQ(driver.ibwrt(17, "E\r\n", 3), kCmpl);
    EXPECT_EQ(driver.ibrd(17, reply.data(), 8), kCmpl | kEnd);
    Lines expected = kSetUp;
    expected.insert(expected.end(), {"++addr 7", "++srq"});
    const Lines again = setUp(3);
    expected.insert(expected.end(), again.begin(), again.end());
    expected.insert(expected.end(),
                    {"++addr 7", "E\x1b\r\x1b\n", "++read_tmo_ms 1000", "++read 10"});
    EXPECT_EQ(peer.lines(), expected);
}

TEST(Transports, APortOrHostThatCannotBeOpenedMeansNoBoardAndSaysWhy) {
    std::uint16_t port = 0;
    {
        // A port that was free a moment ago, with nobody listening now.
        const ScriptedPeer closed = ScriptedPeer::onLoopback();
        port = static_cast<std::uint16_t>(closed.port());
    }
    const std::string missing = linkPath();
    struct Case {
        std::unique_ptr<zelk::adapter::ByteStream> stream;
        std::string reported;
    };
    std::vector<Case> cases;
    cases.push_back({std::make_unique<zelk::adapter::TcpStream>("127.0.0.1", port),
                     "127.0.0.1:" + std::to_string(port) + ": Connection refused"});
    cases.push_back({std::make_unique<zelk::adapter::SerialStream>(missing),
                     missing + ": No such file or directory"});
    for (Case& c : cases) {
        SCOPED_TRACE(c.reported);
        Lines reports;
        AdapterDriver driver(std::move(c.stream),
                             [&reports](const std::string& line) { reports.push_back(line); });
        EXPECT_EQ(driver.ibfind("GPIB0"), -1);
        EXPECT_EQ(driver.threadIbsta(), kErr);
        EXPECT_EQ(driver.threadIberr(), kEdvr);
        // Every failed choice says it once.
        EXPECT_EQ(driver.ibfind("GPIB0"), -1);
        EXPECT_EQ(reports, Lines({c.reported, c.reported}));
    }
}

} // namespace
