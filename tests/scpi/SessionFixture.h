#pragma once

// One client's session on the command core, below the window: the panel logic on the recording
// fake (a controller at board 0, address 7, whose axis 1 rests at position 0) and a panel stub
// that stands in for the window's controls and title.
#include "BusLines.h"
#include "Doubles.h"
#include "FakeDriver.h"
#include "StubPort.h"
#include "controller/PanelLogic.h"
#include "remote/CommandCore.h"
#include "scpi/Session.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zelk::test {

struct RemoteStub final : BasicStubPort<remote::RemotePanel> {
    // The window tells the core what its fields show.
    void showStatus(std::string_view text) override {
        BasicStubPort::showStatus(text);
        core->statusShown(text);
    }
    void showPosition(std::string_view text) override {
        BasicStubPort::showPosition(text);
        core->positionShown(text);
    }
    void setEntryText(controller::Entry entry, std::string_view text) override {
        entries[entry] = text;
    }
    void selectAxisEntry(std::int32_t number) override { axis = number; }
    void selectOriginEntry(std::int32_t number) override { origin = number; }
    std::int32_t axisCount() override { return 6; }
    std::int32_t originModeCount() override { return 6; }
    void selectMoveStyle(controller::MoveStyle chosen) override { style = chosen; }
    bool modalOpen() override { return modal; }
    void showRemote(const remote::Indication& shown) override { indication = shown; }

    remote::CommandCore* core = nullptr;
    bool modal = false;
    remote::Indication indication;
};

// A client's end: the replies it got.
struct ClientEnd final : scpi::Peer {
    void sendLine(std::string_view reply) override { replies.emplace_back(reply); }
    void resume() override { ++resumes; }
    Strings replies;
    int resumes = 0;
};

class SessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        port.core = &core;
        bus.replies["A1?IB"] = "\x80\r\n";
        bus.replies["A1?IA"] = std::string(1, '\0') + "\r\n";
        bus.replies["A1?S"] = "0\r\n";
        logic.cmbBoardOrAddress_Click();
        ASSERT_EQ(bus.lines(), (Strings{"A1", "A1?IB", "A1?IA", "A1?S"}));
        bus.clear();
    }
    // Lines from the client; the replies they brought at once.
    Strings send(std::string_view bytes, scpi::Session& from) {
        client.replies.clear();
        from.received(bytes);
        return client.replies;
    }
    Strings send(std::string_view bytes) { return send(bytes, session); }
    std::string nextError() { return send("SYST:ERR?\n").at(0); }
    // What the panel's event loop runs next: the queued starts of moves. `during` runs at the
    // first pass of event processing within them (in a move's wait, say).
    void runPosted(std::function<void()> during = {}) {
        auto posted = std::exchange(port.events, {});
        if (during) {
            port.events.push_back(std::move(during));
        }
        for (auto& call : posted) {
            call();
        }
    }
    // The controller ends the next move with a request at the first wait.
    void endNextMove() {
        bus.clear();
        bus.requestAtWait = 1;
    }
    // Runs `action` once, at the first pass of event processing.
    void duringEvents(std::function<void()> action) { port.events.push_back(std::move(action)); }

    FakeDriver bus;
    CountingPause pause;
    RemoteStub port;
    controller::PanelLogic logic{bus, pause, port};
    remote::CommandCore core{logic, port};
    ClientEnd client;
    scpi::Session session{core, "SCPI 127.0.0.1:40000", true, "ZELK,test,0,1", client};
};

} // namespace zelk::test
