#pragma once

// The axis protocol on the recording fake and a panel stub, connected to board 0, address 7,
// with the opening's calls forgotten.
#include "Doubles.h"
#include "FakeDriver.h"
#include "StubPort.h"
#include "controller/AxisProtocol.h"

#include <string>
#include <utility>

namespace zelk::test {

struct ProtocolRig {
    ProtocolRig() {
        link.GpibOpen(0, 7);
        bus.clear();
    }

    FakeDriver bus;
    CountingPause pause;
    StubPort port;
    gpib::ControllerLink link{bus, pause, port};
    controller::AxisProtocol protocol{link, port};
};

// A scripted write or read that succeeds or fails; a read delivers `bytes` either way.
inline FakeDriver::Result transfer(bool fails, std::string bytes = {}) {
    const int status = fails ? kFailed : gpib::kCmpl;
    return {.ret = status, .status = status, .bytes = std::move(bytes)};
}

} // namespace zelk::test
