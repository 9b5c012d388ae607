// The adapter driver on real transports: a pseudo-terminal standing in for a USB adapter's
// serial port, and a loopback TCP connection standing in for an Ethernet adapter.
#include "ScriptedPeer.h"
#include "adapter/AdapterDriver.h"
#include "adapter/SerialStream.h"
#include "adapter/TcpStream.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zelk::gpib;
using zelk::adapter::AdapterDriver;
using zelk::test::ScriptedPeer;
using Lines = std::vector<std::string>;

const Lines kSetUp{"++mode 1", "++auto 0", "++eoi 1", "++eos 3", "++eot_enable 0", "++ver"};

void script(ScriptedPeer& peer) {
    peer.answers["++spoll 7"] = "0\r\n";
    peer.answers["++read 10"] = "1234\r\n";
    peer.answers["++srq"] = "1\r\n";
}

AdapterDriver onPty(const ScriptedPeer& peer) {
    return AdapterDriver(
        std::make_unique<zelk::adapter::SerialStream>(QString::fromStdString(peer.path())));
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
    ScriptedPeer peer = ScriptedPeer::onPseudoTerminal();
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
    // Its serial port is gone with it.
    EXPECT_EQ(driver.ibfind("GPIB0"), -1);

    Lines expected = kSetUp;
    expected.insert(expected.end(), {"++addr 7", "A1?IB\x1b\r\x1b\n", "++read_tmo_ms 1000",
                                     "++read 10", "++spoll 7"});
    EXPECT_EQ(peer.lines(), expected);
}

TEST(PseudoTerminal, OpensAndRefreshes) {
    ScriptedPeer peer = ScriptedPeer::onPseudoTerminal();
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

TEST(Loopback, ADroppedConnectionFailsTheWaitAndFindingTheBoardAgainReconnects) {
    ScriptedPeer peer = ScriptedPeer::onLoopback();
    script(peer);
    peer.hangUpOn = "++srq";
    peer.start();
    AdapterDriver driver = onLoopback(peer);
    ASSERT_EQ(driver.ibfind("GPIB0"), 16);
    ASSERT_EQ(driver.ibdev(0, 7, kNoSad, kT1s, kEotOn, kEosWord), 17);

    EXPECT_EQ(driver.ibwait(0, 0), kErr);
    EXPECT_EQ(driver.threadIberr(), kEdvr);
    EXPECT_EQ(driver.ibwrt(17, "A1?IB\r\n", 7), kErr);

    ASSERT_EQ(driver.ibfind("GPIB0"), 16);
    std::array<char, 8> reply{};
    EXPECT_EQ(driver.ibrd(17, reply.data(), 8), kCmpl | kEnd);
    Lines expected = kSetUp;
    expected.insert(expected.end(), {"++addr 7", "++srq"});
    expected.insert(expected.end(), kSetUp.begin(), kSetUp.end());
    expected.insert(expected.end(), {"++addr 7", "++read_tmo_ms 1000", "++read 10"});
    EXPECT_EQ(peer.lines(), expected);
}

TEST(Loopback, ARefusedConnectionMeansNoBoard) {
    std::uint16_t port = 0;
    {
        // A port that was free a moment ago, with nobody listening now.
        const ScriptedPeer closed = ScriptedPeer::onLoopback();
        port = static_cast<std::uint16_t>(closed.port());
    }
    AdapterDriver driver(std::make_unique<zelk::adapter::TcpStream>("127.0.0.1", port));
    EXPECT_EQ(driver.ibfind("GPIB0"), -1);
    EXPECT_EQ(driver.threadIbsta(), kErr);
    EXPECT_EQ(driver.threadIberr(), kEdvr);
}

} // namespace
