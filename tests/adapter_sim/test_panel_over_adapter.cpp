// The real panel over the adapter driver over the emulated adapter, on a real pseudo-terminal
// and on real loopback TCP: moves, the jog, and the link cut in the middle of them, on each
// kind of adapter, on slow links, on a board that restarts when its port opens, and with and
// without EOI on the controller's replies.
#include "ListPick.h"
#include "QtPrinters.h"
#include "ShowPanel.h"
#include "adapter/AdapterDriver.h"
#include "adapter/AdapterTarget.h"
#include "adapter_sim/AdapterServer.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zelk::adapter_sim::test {
namespace {

using namespace std::chrono_literals;

const QString kStopped = QString::fromUtf8("停止");
const QString kMoving = QString::fromUtf8("動作中");
const QString kSendError = QString::fromUtf8("ＧＰＩＢ送信エラー発生");

// The adapter and the link to it.
struct Link {
    const char* name;
    Transport transport;
    Firmware firmware = Firmware::Manual;
    int roundTripMs = 1;
    int restartMs = 0;
    bool replyEoi = true;
};

void PrintTo(const Link& link, std::ostream* os) {
    *os << link.name;
}

class PanelOverAdapterTest : public ::testing::TestWithParam<Link> {
  protected:
    void SetUp() override {
        ServerOptions options;
        options.transport = GetParam().transport;
        options.ptyLink = link;
        options.latency = std::chrono::milliseconds(GetParam().roundTripMs);
        options.model = {GetParam().firmware, GetParam().replyEoi,
                         std::chrono::milliseconds(GetParam().restartMs)};
        // Saved settings unlike the driver's, so that its set-up at open must set them all.
        options.powerOn = Settings{.autoRead = 1, .eos = 0, .readTimeoutMs = 3000, .pad = 5};
        server = std::make_unique<AdapterServer>(options);
        server->withAdapter([this](Adapter& adapter) {
            adapter.watchDeliveries([this](std::string_view bytes, bool eoi) {
                const std::lock_guard lock(mutex);
                delivered.push_back(std::string(bytes) + (eoi ? "<EOI>" : ""));
            });
        });
        const adapter::AdapterTarget target =
            pty() ? adapter::AdapterTarget{adapter::SerialTarget{link}}
                  : adapter::AdapterTarget{adapter::TcpTarget{"127.0.0.1", server->tcpPort()}};
        driver = std::make_unique<adapter::AdapterDriver>(adapter::streamTo(target));
        panel = zelk::test::showPanel(*driver, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
    [[nodiscard]] static bool pty() { return GetParam().transport == Transport::Pty; }
    template <class Widget> Widget* find(const char* name) {
        auto* widget = panel->findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    QString text(const char* name) { return find<QLineEdit>(name)->text(); }
    void click(const char* name) { QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton); }
    void setText(const char* name, const QString& value) { find<QLineEdit>(name)->setText(value); }

    sim::SimController::AxisState axis() {
        return server->withAdapter([](Adapter& adapter) { return adapter.controller().axis(1); });
    }
    std::vector<std::string> takeDelivered() {
        const std::lock_guard lock(mutex);
        return std::exchange(delivered, {});
    }
    // Lets the panel's events run until `done` holds, for at most `limit`.
    static bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done() && std::chrono::steady_clock::now() < end) {
            QTest::qWait(10);
        }
        return done();
    }
    // Cuts the link as the transport can be cut: the TCP connection dropped, or the USB
    // adapter unplugged.
    void cut() { pty() ? server->unplug() : server->dropClient(); }
    // The USB adapter plugged in again; the Ethernet adapter takes a new connection anyway.
    void comeBack() {
        if (pty()) {
            server->plugIn();
        }
    }
    [[nodiscard]] bool stopDelivered() {
        const std::lock_guard lock(mutex);
        return std::find(delivered.begin(), delivered.end(), "E\r\n<EOI>") != delivered.end();
    }

    const std::string link = (std::filesystem::path(::testing::TempDir()) /
                              ("zelk-panel-adapter-" + std::to_string(::getpid())))
                                 .string();
    std::mutex mutex;
    std::vector<std::string> delivered;
    std::unique_ptr<AdapterServer> server;
    std::unique_ptr<adapter::AdapterDriver> driver;
    gpib::ThreadPause pause;
    std::unique_ptr<panel::ZelkControl> panel;
    QStringList messages;
};

TEST_P(PanelOverAdapterTest, AStepMoveRunsToItsTargetAndUnlocks) {
    EXPECT_EQ(text("txtStatus"), kStopped);
    EXPECT_EQ(text("txtPosition"), "0");
    click("optMoveStyle_1");
    setText("txtStep", "1500");
    setText("txtSpeed", "5000");
    takeDelivered();
    click("btnMove_0"); // returns when the controller's service request has ended the wait
    EXPECT_EQ(takeDelivered().front(), "A1#L100R200F5000P1500UG\r\n<EOI>");
    EXPECT_FALSE(axis().moving);
    EXPECT_EQ(axis().counter, 1500);
    EXPECT_EQ(text("txtPosition"), "1500");
    EXPECT_EQ(text("txtStatus"), kStopped);
    EXPECT_TRUE(find<QPushButton>("btnMove_0")->isEnabled());
    EXPECT_FALSE(find<QTimer>("Timer1")->isActive());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(PanelOverAdapterTest, AnOriginReturnEndsOnTheSensor) {
    click("optMoveStyle_2");
    zelk::test::pickEntry(find<QComboBox>("cmbOrg"), 1); // ORG 2: a CCW search, 2000 pulses
    setText("txtSpeed", "5000");
    takeDelivered();
    click("btnMove_0");
    const auto sent = takeDelivered();
    ASSERT_GE(sent.size(), 2U);
    EXPECT_EQ(sent[0], "A1*M12\r\n<EOI>");
    EXPECT_EQ(sent[1], "A1#L100R200F5000OG\r\n<EOI>");
    EXPECT_EQ(axis().mechanical, 0);
    EXPECT_EQ(text("txtPosition"), "0");
    EXPECT_EQ(text("txtStatus"), QString::fromUtf8("原点検出"));
}

TEST_P(PanelOverAdapterTest, AHeldJogRefreshesAndStopsAtTheRelease) {
    auto* minus = find<QPushButton>("btnMove_1");
    takeDelivered();
    QTest::mousePress(minus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return text("txtPosition").toInt() < -100; }))
        << "the 50 ms refresh shows the motion";
    EXPECT_EQ(text("txtStatus"), kMoving);
    QTest::mouseRelease(minus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return !axis().moving; }));
    // The panel follows the braking axis until it reads it at rest, then stops refreshing.
    EXPECT_TRUE(waitUntil([this] { return !find<QTimer>("Timer1")->isActive(); }));
    EXPECT_EQ(text("txtStatus"), "停止");

    // On the bus: the jog, then refreshes only, then the stop.
    const auto sent = takeDelivered();
    ASSERT_GE(sent.size(), 8U);
    EXPECT_EQ(sent.front(), "A1#L100R200F1000P8000000DG\r\n<EOI>");
    const auto stop = std::find(sent.begin(), sent.end(), "E\r\n<EOI>");
    ASSERT_NE(stop, sent.end());
    for (auto line = sent.begin() + 1; line != stop; ++line) {
        EXPECT_TRUE(*line == "A1?IB\r\n<EOI>" || *line == "A1?IA\r\n<EOI>" ||
                    *line == "A1?S\r\n<EOI>")
            << *line;
    }
}

TEST_P(PanelOverAdapterTest, ALinkCutDuringAJogStillGetsTheStopWhenTheAdapterComesBack) {
    auto* minus = find<QPushButton>("btnMove_1");
    QTest::mousePress(minus, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return text("txtPosition").toInt() < -100; }));
    cut();
    // An unplugged adapter fails every call; a dropped connection is made again by the next
    // refresh's write.
    EXPECT_TRUE(waitUntil([this] { return text("txtStatus") == (pty() ? kSendError : kMoving); }));
    comeBack();
    takeDelivered();
    // The release's stop opens the link again and reaches the controller.
    QTest::mouseRelease(minus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return stopDelivered(); }));
    EXPECT_TRUE(waitUntil([this] { return !axis().moving; }));
}

TEST_P(PanelOverAdapterTest, ALinkCutDuringAWaitEndsTheWaitAndStopReachesTheAdapterAgain) {
    click("optMoveStyle_1");
    setText("txtStep", "20000"); // 20 s at 1000 pulses per second
    QTimer::singleShot(300ms, [this] { cut(); });
    click("btnMove_0"); // returns once the wait has failed
    EXPECT_TRUE(axis().moving);
    // Over TCP the refresh after the wait connected again and shows the truth.
    EXPECT_EQ(text("txtStatus"), pty() ? kSendError : kMoving);
    EXPECT_TRUE(find<QPushButton>("btnMove_0")->isEnabled()) << "unlocked";
    EXPECT_TRUE(find<QPushButton>("btnClose")->isEnabled());
    EXPECT_FALSE(find<QTimer>("Timer1")->isActive());
    comeBack();
    takeDelivered();
    click("btnStop");
    EXPECT_TRUE(stopDelivered());
    EXPECT_TRUE(waitUntil([this] { return !axis().moving; }));
}

// Each adapter and link the panel must work over: it starts with the axis at rest at 0, a step
// move ends and shows its end position, and Stop reaches the controller during a jog.
class LinkMatrixTest : public PanelOverAdapterTest {};

TEST_P(LinkMatrixTest, StartsMovesAndStops) {
    EXPECT_EQ(text("txtStatus"), kStopped);
    EXPECT_EQ(text("txtPosition"), "0");
    EXPECT_TRUE(messages.isEmpty());

    click("optMoveStyle_1");
    setText("txtStep", "1500");
    setText("txtSpeed", "5000");
    click("btnMove_0"); // returns when the controller's service request has ended the wait
    EXPECT_EQ(axis().counter, 1500);
    EXPECT_EQ(text("txtPosition"), "1500");
    EXPECT_EQ(text("txtStatus"), kStopped);

    click("optMoveStyle_0");
    auto* plus = find<QPushButton>("btnMove_0");
    takeDelivered();
    QTest::mousePress(plus, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return axis().moving; }));
    click("btnStop");
    EXPECT_TRUE(waitUntil([this] { return stopDelivered(); }));
    EXPECT_TRUE(waitUntil([this] { return !axis().moving; }));
    QTest::mouseRelease(plus, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([this] { return !find<QTimer>("Timer1")->isActive(); }, 10s));
    EXPECT_EQ(text("txtStatus"), kStopped);
    EXPECT_EQ(text("txtPosition").toInt(), axis().counter) << "the position shown is the axis's";
}

// Held jogs with the link dropped at random moments (the TCP connection, or the USB adapter
// unplugged and plugged in again within a second): every jog line on the bus is followed by its
// stop. ZELK_SOAK_SECONDS sets how long (4 s by default).
class LinkDropSoakTest : public PanelOverAdapterTest {};

TEST_P(LinkDropSoakTest, EveryJogLineIsFollowedByItsStop) {
    const char* given = std::getenv("ZELK_SOAK_SECONDS");
    const auto seconds = std::chrono::seconds(given != nullptr ? std::atoi(given) : 4);
    std::mt19937 random(20);
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const std::string jogLine = "A1#L100R200F1000P8000000DG\r\n<EOI>";
    auto* minus = find<QPushButton>("btnMove_1");
    int jogs = 0;
    int stopped = 0;
    int drops = 0;
    const auto end = std::chrono::steady_clock::now() + seconds;
    while (std::chrono::steady_clock::now() < end) {
        takeDelivered();
        QTest::mousePress(minus, Qt::LeftButton);
        const int holdMs = between(100, 600);
        const int dropAtMs = between(0, holdMs);
        const bool drop = between(0, 1) == 1;
        std::thread plugger;
        QTest::qWait(dropAtMs);
        if (drop) {
            ++drops;
            cut();
            if (pty()) {
                plugger = std::thread([this, ms = between(50, 900)] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
                    server->plugIn();
                });
            }
        }
        QTest::qWait(holdMs - dropAtMs);
        QTest::mouseRelease(minus, Qt::LeftButton);
        const bool atRest = waitUntil([this] { return !axis().moving; });
        if (plugger.joinable()) {
            plugger.join();
        }
        const auto sent = takeDelivered();
        for (auto line = sent.begin(); line != sent.end(); ++line) {
            if (*line != jogLine) {
                continue;
            }
            ++jogs;
            const auto next = std::find(line + 1, sent.end(), jogLine);
            if (std::find(line + 1, next, "E\r\n<EOI>") != next) {
                ++stopped;
            }
        }
        if (!atRest) {
            ADD_FAILURE() << "the axis still runs after jog " << jogs;
            click("btnStop");
            waitUntil([this] { return !axis().moving; });
        }
        // The panel follows the axis to rest before the next press.
        waitUntil([this] { return !find<QTimer>("Timer1")->isActive(); });
    }
    std::printf("%s: %d jogs, %d links dropped during a hold, %d jog lines followed by their "
                "stop\n",
                GetParam().name, jogs, drops, stopped);
    EXPECT_GT(jogs, 0);
    EXPECT_EQ(stopped, jogs);
}

INSTANTIATE_TEST_SUITE_P(Soak, LinkDropSoakTest,
                         ::testing::Values(Link{"Pty", Transport::Pty},
                                           Link{"Tcp", Transport::Tcp}),
                         [](const auto& tested) { return std::string(tested.param.name); });

std::string linkName(const ::testing::TestParamInfo<Link>& tested) {
    return tested.param.name;
}

INSTANTIATE_TEST_SUITE_P(Transports, PanelOverAdapterTest,
                         ::testing::Values(Link{"Pty", Transport::Pty},
                                           Link{"Tcp", Transport::Tcp}),
                         linkName);

INSTANTIATE_TEST_SUITE_P(
    Links, LinkMatrixTest,
    ::testing::Values(
        Link{"ManualPty", Transport::Pty, Firmware::Prologix},
        Link{"ManualTcp", Transport::Tcp, Firmware::Prologix},
        Link{"ManualNoEoiPty", Transport::Pty, Firmware::Prologix, 1, 0, false},
        Link{"ManualNoEoiTcp", Transport::Tcp, Firmware::Prologix, 1, 0, false},
        Link{"OpenFirmwarePty", Transport::Pty, Firmware::OpenFirmware},
        Link{"OpenFirmwareTcp", Transport::Tcp, Firmware::OpenFirmware},
        Link{"OpenFirmwareNoEoiPty", Transport::Pty, Firmware::OpenFirmware, 1, 0, false},
        Link{"OpenFirmwareNoEoiTcp", Transport::Tcp, Firmware::OpenFirmware, 1, 0, false},
        Link{"RestartOnOpenPty", Transport::Pty, Firmware::OpenFirmware, 1, 1600},
        Link{"RestartOnOpenTcp", Transport::Tcp, Firmware::OpenFirmware, 1, 1600},
        Link{"RoundTrip16Pty", Transport::Pty, Firmware::Prologix, 16},
        Link{"RoundTrip16Tcp", Transport::Tcp, Firmware::Prologix, 16},
        Link{"RoundTrip300Pty", Transport::Pty, Firmware::Prologix, 300},
        Link{"RoundTrip300Tcp", Transport::Tcp, Firmware::OpenFirmware, 300},
        Link{"RoundTrip500Pty", Transport::Pty, Firmware::OpenFirmware, 500},
        Link{"RoundTrip500Tcp", Transport::Tcp, Firmware::Prologix, 500}),
    linkName);

} // namespace
} // namespace zelk::adapter_sim::test
