// The emulated adapter served on a real pseudo-terminal and a real loopback TCP port.
#include "HostEnd.h"
#include "adapter_sim/AdapterServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>
#include <utility>
#include <vector>

namespace zelk::adapter_sim::test {
namespace {

using namespace std::chrono_literals;

const std::string kVersion = "zelk-adapter-sim version 1.0 (++ protocol)\r\n";
const std::string kSetUp = "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++read_tmo_ms 100\n++addr 7\n";

// Collects what the controller is handed, from the server's thread.
struct Deliveries {
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> seen;
    auto taken() {
        const std::lock_guard lock(mutex);
        return std::exchange(seen, {});
    }
};

class ServerTest : public ::testing::TestWithParam<Transport> {
  protected:
    void SetUp() override {
        ServerOptions options;
        options.transport = GetParam();
        options.ptyLink = link;
        server = std::make_unique<AdapterServer>(options);
        server->withAdapter([this](Adapter& adapter) {
            adapter.watchDeliveries([this](std::string_view bytes, bool eoi) {
                const std::lock_guard lock(deliveries.mutex);
                deliveries.seen.emplace_back(bytes, eoi);
            });
        });
    }
    HostEnd connect() {
        return GetParam() == Transport::Pty ? HostEnd::openDevice(server->where())
                                            : HostEnd::connectTcp(server->tcpPort());
    }
    // Sends and reads as many bytes as `expected` holds.
    std::string exchange(HostEnd& host, std::string_view bytes, const std::string& expected) {
        host.send(bytes);
        return host.receive(expected.size());
    }

    // Tests run side by side: each has a link of its own.
    const std::string link = (std::filesystem::path(::testing::TempDir()) /
                              ("zelk-adapter-" + std::to_string(::getpid())))
                                 .string();
    Deliveries deliveries;
    std::unique_ptr<AdapterServer> server;
};

TEST_P(ServerTest, ServesTheProtocolByteForByte) {
    HostEnd host = connect();
    ASSERT_TRUE(host.isOpen());
    EXPECT_EQ(exchange(host, kSetUp + "++ver\n", kVersion), kVersion) << "no echo, raw bytes";
    EXPECT_EQ(exchange(host, "A1?IB\x1b\r\x1b\n\n++read 10\n", "\x80\r\n"), "\x80\r\n");
    EXPECT_EQ(exchange(host, "A1?S\x1b\r\x1b\n\r\n++read 10\n", "0\r\n"), "0\r\n");
    EXPECT_EQ(deliveries.taken(),
              (std::vector<std::pair<std::string, bool>>{{"A1?IB\r\n", true}, {"A1?S\r\n", true}}));
    EXPECT_EQ(exchange(host, "++spoll 7\n++srq\n", "0\r\n0\r\n"), "0\r\n0\r\n");

    host.send("A1#L100R0F1000P10UG\x1b\r\x1b\n\n");
    std::string srq;
    for (int tries = 0; tries < 100 && srq != "1\r\n"; ++tries) {
        std::this_thread::sleep_for(5ms);
        srq = exchange(host, "++srq\n", "0\r\n");
    }
    EXPECT_EQ(srq, "1\r\n") << "the 10 ms move ended with a service request";
    EXPECT_EQ(exchange(host, "++spoll 7\n++srq\n", "64\r\n0\r\n"), "64\r\n0\r\n");
}

TEST_P(ServerTest, NobodyAnswersAtAnotherAddress) {
    HostEnd host = connect();
    host.send(kSetUp + "++addr 5\n++read 10\n++spoll\n++spoll 3\n++ver\n");
    EXPECT_EQ(host.receive(kVersion.size()), kVersion) << "the reads and polls brought nothing";
    EXPECT_EQ(exchange(host, "++addr 7\n++spoll\n", "0\r\n"), "0\r\n");
}

TEST_P(ServerTest, AHostThatSendsWithoutEndIsServedInTurn) {
    HostEnd host = connect();
    std::string many = kSetUp;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        many += "++addr\n";
        expected += "7\r\n";
    }
    host.send(many);
    EXPECT_EQ(host.receive(expected.size()), expected);
}

std::string transportName(const ::testing::TestParamInfo<Transport>& tested) {
    return tested.param == Transport::Pty ? "Pty" : "Tcp";
}

INSTANTIATE_TEST_SUITE_P(Transports, ServerTest, ::testing::Values(Transport::Pty, Transport::Tcp),
                         transportName);

class PtyServerTest : public ServerTest {};

TEST_P(PtyServerTest, TheHostMayCloseAndOpenItsDeviceAgain) {
    EXPECT_EQ(std::filesystem::read_symlink(link), server->where());
    {
        HostEnd first = HostEnd::openDevice(link);
        EXPECT_EQ(exchange(first, "++addr 7\n++addr\n", "7\r\n"), "7\r\n");
    }
    HostEnd again = connect();
    EXPECT_EQ(exchange(again, "++addr\n", "7\r\n"), "7\r\n");
}

TEST_P(PtyServerTest, UnpluggedTheDeviceGoesAndPluggedInItComesBackWithSavedSettings) {
    HostEnd host = connect();
    EXPECT_EQ(exchange(host, "++eos 2\n++savecfg 0\n++eos 1\n++eos\n", "1\r\n"), "1\r\n");
    server->unplug();
    EXPECT_TRUE(host.farEndGone());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
    EXPECT_FALSE(HostEnd::openDevice(link).isOpen());

    server->plugIn();
    EXPECT_EQ(std::filesystem::read_symlink(link), server->where());
    HostEnd replugged = HostEnd::openDevice(link);
    EXPECT_EQ(exchange(replugged, "++eos\n", "2\r\n"), "2\r\n");
}

INSTANTIATE_TEST_SUITE_P(Transports, PtyServerTest, ::testing::Values(Transport::Pty),
                         transportName);

class TcpServerTest : public ServerTest {};

TEST_P(TcpServerTest, OneClientAtATimeAndTheSettingsStay) {
    HostEnd first = connect();
    EXPECT_EQ(exchange(first, "++addr 7\n++addr\n", "7\r\n"), "7\r\n");
    HostEnd second = connect();
    ASSERT_TRUE(second.isOpen()) << "the second waits in the queue";
    second.send("++addr\n");
    EXPECT_EQ(second.receive(3, 200ms), "") << "not served while the first is connected";
    first.close();
    EXPECT_EQ(second.receive(3), "7\r\n");
}

TEST_P(TcpServerTest, ADroppedClientSeesTheEndAndTheNextIsServed) {
    HostEnd first = connect();
    EXPECT_EQ(exchange(first, "++addr 7\n++addr\n", "7\r\n"), "7\r\n");
    first.send("++read_tmo_ms 300\n++addr 3\n++read 10\n"); // the adapter waits on the bus
    server->dropClient();
    EXPECT_TRUE(first.farEndGone());
    HostEnd next = connect();
    EXPECT_EQ(exchange(next, "++ver\n", kVersion), kVersion);
}

INSTANTIATE_TEST_SUITE_P(Transports, TcpServerTest, ::testing::Values(Transport::Tcp),
                         transportName);

} // namespace
} // namespace zelk::adapter_sim::test
