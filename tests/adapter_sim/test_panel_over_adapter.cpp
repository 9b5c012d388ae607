// The real panel over the adapter driver over the emulated adapter, on a real pseudo-terminal
// and on real loopback TCP: moves, the jog, and the link cut in the middle of them.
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

#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zelk::adapter_sim::test {
namespace {

using namespace std::chrono_literals;

const QString kStopped = QString::fromUtf8("停止");
const QString kMoving = QString::fromUtf8("動作中");
const QString kSendError = QString::fromUtf8("ＧＰＩＢ送信エラー発生");

class PanelOverAdapterTest : public ::testing::TestWithParam<Transport> {
  protected:
    void SetUp() override {
        ServerOptions options;
        options.transport = GetParam();
        options.ptyLink = link;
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
            GetParam() == Transport::Pty
                ? adapter::AdapterTarget{adapter::SerialTarget{link}}
                : adapter::AdapterTarget{adapter::TcpTarget{"127.0.0.1", server->tcpPort()}};
        driver = std::make_unique<adapter::AdapterDriver>(adapter::streamTo(target));
        panel = zelk::test::showPanel(*driver, pause, messages);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
    }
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
    void cut() { GetParam() == Transport::Pty ? server->unplug() : server->dropClient(); }
    // The operator chooses the board again, the USB adapter plugged in again first.
    void chooseBoardAgain() {
        if (GetParam() == Transport::Pty) {
            server->plugIn();
        }
        zelk::test::pickEntry(find<QComboBox>("cmbBoardNumber"), 0);
    }
    // After a cut: the board chosen again shows the stage still running, Stop stops it.
    void reopenAndStop() {
        chooseBoardAgain();
        EXPECT_EQ(text("txtStatus"), kMoving) << "the stop never reached the controller";
        takeDelivered();
        click("btnStop");
        EXPECT_EQ(takeDelivered().front(), "E\r\n<EOI>");
        EXPECT_TRUE(waitUntil([this] { return !axis().moving; }));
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

TEST_P(PanelOverAdapterTest, ALinkCutDuringAJogFailsPlainlyAndTheBoardReopens) {
    auto* minus = find<QPushButton>("btnMove_1");
    QTest::mousePress(minus, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return text("txtPosition").toInt() < -100; }));
    cut();
    EXPECT_TRUE(waitUntil([this] { return text("txtStatus") == kSendError; }));
    QTest::mouseRelease(minus, Qt::LeftButton);
    EXPECT_EQ(text("txtStatus"), kSendError);
    EXPECT_FALSE(find<QTimer>("Timer1")->isActive());
    reopenAndStop();
}

TEST_P(PanelOverAdapterTest, ALinkCutDuringAWaitEndsTheWaitAndTheBoardReopens) {
    click("optMoveStyle_1");
    setText("txtStep", "20000"); // 20 s at 1000 pulses per second
    QTimer::singleShot(300ms, [this] { cut(); });
    click("btnMove_0"); // returns once the wait has failed
    EXPECT_TRUE(axis().moving);
    EXPECT_EQ(text("txtStatus"), kSendError);
    EXPECT_TRUE(find<QPushButton>("btnMove_0")->isEnabled()) << "unlocked";
    EXPECT_TRUE(find<QPushButton>("btnClose")->isEnabled());
    EXPECT_FALSE(find<QTimer>("Timer1")->isActive());
    reopenAndStop();
}

std::string transportName(const ::testing::TestParamInfo<Transport>& tested) {
    return tested.param == Transport::Pty ? "Pty" : "Tcp";
}

INSTANTIATE_TEST_SUITE_P(Transports, PanelOverAdapterTest,
                         ::testing::Values(Transport::Pty, Transport::Tcp), transportName);

} // namespace
} // namespace zelk::adapter_sim::test
