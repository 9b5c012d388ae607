#include "FaultRig.h"

#include "Controls.h"
#include "ShowPanel.h"

#include <QTest>
#include <QTimer>

namespace zelk::test {
namespace {

std::string axisKey(int axis, const char* query) {
    return "A" + std::to_string(axis) + query;
}

} // namespace

bool endsWithRequest(const std::string& line) {
    if (line.find("#L") == std::string::npos) {
        return false;
    }
    const bool step = (line.ends_with("UG") || line.ends_with("DG")) &&
                      line.find("P8000000") == std::string::npos; // a jog ends only by Stop
    return step || line.ends_with("OG");
}

FaultRig::FaultRig() {
    for (int axis = 1; axis <= 4; ++axis) {
        bus.replies[axisKey(axis, "?IB")] = std::string{kAxisByte, '\r', '\n'};
        bus.replies[axisKey(axis, "?IA")] = std::string{kStatusByte, '\r', '\n'};
        setPosition(axis, "1234");
    }
    bus.onCall = [this](const FakeDriver::Call& call) { onCall(call); };
}

FaultRig::~FaultRig() {
    bus.onCall = nullptr;
}

panel::ZelkControl& FaultRig::start() {
    panel_ = showPanel(bus, pause, messages);
    static_cast<void>(QTest::qWaitForWindowExposed(panel_.get()));
    return *panel_;
}

void FaultRig::pressStop() {
    pressedStop_ = true;
    auto* stop = control<QPushButton>(*panel_, "btnStop");
    QTimer::singleShot(0, stop, [stop] { QTest::mouseClick(stop, Qt::LeftButton); });
}

void FaultRig::onCall(const FakeDriver::Call& call) {
    const bool failing = bus.failAt && *bus.failAt + 1 == bus.calls.size();
    if (call.fn == "ibwrt" && call.bytes.ends_with("\r\n")) {
        const std::string line = call.bytes.substr(0, call.bytes.size() - 2);
        if (endsWithRequest(line)) {
            waitsSinceMove_ = 0;
        }
        if (!failing) {
            lineArrived(line);
        }
        return;
    }
    if (call.fn != "ibwait") {
        return;
    }
    if (!failing) {
        ++waits_;
    }
    ++waitsSinceMove_;
    if (waitsSinceMove_ == kWaitsBeforeStop) {
        pressStop();
    }
    if (waitsSinceMove_ == kWaitsBeforeHang) {
        // Not even Stop ended the wait: break it with an error so that the test can go on.
        hung_ = true;
        bus.script["ibwait"] = {{.ret = gpib::kErr, .status = gpib::kErr}};
    }
}

void FaultRig::lineArrived(const std::string& line) {
    if (endsWithRequest(line)) {
        bus.requestAtWait = waits_ + 2;
        return;
    }
    // A<n>#S<value>
    if (line.size() > 4 && line[0] == 'A' && line.compare(2, 2, "#S") == 0) {
        setPosition(line[1] - '0', line.substr(4));
    }
}

void FaultRig::setPosition(int axis, const std::string& value) {
    positions_[axis] = value;
    bus.replies[axisKey(axis, "?S")] = value + "\r\n";
}

} // namespace zelk::test
