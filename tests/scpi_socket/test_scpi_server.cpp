// The SCPI server on a loopback socket beside the real window on the simulated controller:
// what the operator sees of a client, and the window's Stop during a client's move.
#include "Controls.h"
#include "Doubles.h"
#include "QtPrinters.h"
#include "SimPanelFixture.h"
#include "panel/Language.h"
#include "panel/ZelkControl.h"
#include "scpi_socket/ScpiServer.h"
#include "sim/SimBus.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

using namespace std::chrono_literals;
using namespace zelk::test;

namespace {

const QString kFormTitle = QStringLiteral("Zelkｺﾝﾄﾛｰﾗ・ｻﾝﾌﾟﾙﾌﾟﾛｸﾞﾗﾑ");

// A client of the SCPI server on loopback, beside the real window on the simulated controller.
class ScpiServerTest : public SimPanelFixture {
  protected:
    void SetUp() override {
        SimPanelFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        server = std::make_unique<zelk::scpi::ScpiServer>(panel->commandCore(), "ZELK,test,0,1");
        std::ostringstream log;
        ASSERT_TRUE(server->listen({}, "test", log));
        EXPECT_EQ(log.str(),
                  "test: SCPI commands on 127.0.0.1:" + std::to_string(server->port()) + "\n");
        client.connectToHost(QHostAddress::LocalHost, server->port());
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return client.state() == QTcpSocket::ConnectedState; }));
    }
    void TearDown() override {
        server.reset();
        panel.reset();
    }
    // The next reply line, waiting in the event loop for it.
    std::string reply() {
        EXPECT_TRUE(QTest::qWaitFor([this] { return client.canReadLine(); }, 10'000));
        return client.readLine().trimmed().toStdString();
    }
    void send(const char* lines) { client.write(lines); }

    std::unique_ptr<zelk::scpi::ScpiServer> server;
    QTcpSocket client;
};

TEST_F(ScpiServerTest, TheWindowsStopEndsAClientsMoveAndTheClientIsTold) {
    EXPECT_TRUE(QTest::qWaitFor([this] { return panel->windowTitle().contains("1 台"); }))
        << panel->windowTitle().toStdString();
    // The move's wait runs the events: the operator acts from inside it, as the window does.
    QString title;
    QString step;
    bool awaited = false;
    QTimer::singleShot(100, panel.get(), [&] {
        awaited = awaitsMove(*panel);
        title = panel->windowTitle();
        step = control<QLineEdit>(*panel, "txtStep")->text();
        QTest::mouseClick(control<QPushButton>(*panel, "btnStop"), Qt::LeftButton);
    });
    // Slow enough to run for a long simulated time.
    send("SPEED:INIT 10\nSPEED:DRIVE 10\nMOVE:REL 20000\n*OPC?\n");
    EXPECT_EQ(reply(), "1");
    EXPECT_TRUE(awaited);
    EXPECT_EQ(title, kFormTitle + " — リモートの移動: SCPI 127.0.0.1:" +
                         QString::number(client.localPort()));
    EXPECT_EQ(step, "20000");
    send("SYST:ERR?\n");
    EXPECT_EQ(reply(), R"(-200,"Execution error; move stopped by the operator")");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !bus.controller().axis(1).moving; }, 10'000));
    QTest::qWait(300); // the panel follows the braking axis until it rests
    send("POS?\n");
    const std::string position = reply();
    EXPECT_EQ(position, std::to_string(bus.controller().axis(1).counter));
    EXPECT_LT(std::stol(position), 20000);
    EXPECT_EQ(panel->windowTitle(), kFormTitle + " — リモート: 1 台接続中");
}

TEST_F(ScpiServerTest, TheWindowShowsWhatTheClientSetAndItsTitleForgetsAClientThatLeft) {
    send("SPEED:DRIVE 2000\nSPEED:INIT 120\nAXIS?\n");
    EXPECT_EQ(reply(), "1");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtSpeed")->text(), "2000");
    EXPECT_EQ(control<QLineEdit>(*panel, "txtLSpeed")->text(), "120");
    panel->markSimulated(); // the simulator's mark and the clients' go together
    EXPECT_EQ(panel->windowTitle(), kFormTitle + " — シミュレータ — リモート: 1 台接続中");
    client.disconnectFromHost();
    EXPECT_TRUE(
        QTest::qWaitFor([this] { return panel->windowTitle() == kFormTitle + " — シミュレータ"; }));
}

TEST_F(ScpiServerTest, TheTitleCountsTheClientsInTheWindowsLanguage) {
    const zelk::panel::Translations english(zelk::panel::Language::English);
    const auto titleEnds = [this](const char* end) {
        return QTest::qWaitFor([this, end] { return panel->windowTitle().endsWith(end); });
    };
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, server->port());
    EXPECT_TRUE(titleEnds(" — remote: 2 clients connected")) << panel->windowTitle().toStdString();
    second.disconnectFromHost();
    EXPECT_TRUE(titleEnds(" — remote: 1 client connected")) << panel->windowTitle().toStdString();
}

TEST_F(ScpiServerTest, TheSecondClientQueriesOnlyAndOneTooManyIsClosed) {
    std::vector<std::unique_ptr<QTcpSocket>> others;
    for (int i = 1; i < zelk::scpi::ScpiServer::kMaxClients + 1; ++i) {
        others.push_back(std::make_unique<QTcpSocket>());
        others.back()->connectToHost(QHostAddress::LocalHost, server->port());
    }
    QTcpSocket& second = *others.front();
    second.write("MOVE:REL 10\nSYST:ERR?\n");
    ASSERT_TRUE(QTest::qWaitFor([&second] { return second.canReadLine(); }));
    EXPECT_EQ(second.readLine().trimmed().toStdString(),
              R"(-203,"Command protected; another client controls the panel")");
    EXPECT_TRUE(QTest::qWaitFor(
        [&others] { return others.back()->state() == QTcpSocket::UnconnectedState; }));
    EXPECT_EQ(others.at(1)->state(), QTcpSocket::ConnectedState);
    send("*IDN?\n");
    EXPECT_EQ(reply(), "ZELK,test,0,1");
}

} // namespace
