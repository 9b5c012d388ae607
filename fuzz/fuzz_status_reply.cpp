// The status check on any replies to its two queries, with any of its four transfers failing:
// the status field shows the text for the byte the buffer holds, and no more is sent than the
// check's outcome calls for.
#include "Doubles.h"
#include "FakeDriver.h"
#include "FuzzInput.h"
#include "StubPort.h"
#include "controller/AxisProtocol.h"
#include "controller/AxisStatus.h"
#include "gpib/ReplyBits.h"

namespace {

using zelk::test::FakeDriver;

FakeDriver::Result transfer(bool fails, std::string bytes = {}) {
    const int status = fails ? zelk::test::kFailed : zelk::gpib::kCmpl;
    return {.ret = status, .status = status, .bytes = std::move(bytes)};
}

std::uint8_t firstByte(const std::string& reply, std::uint8_t otherwise) {
    return reply.empty() ? otherwise : static_cast<std::uint8_t>(reply.front());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::Input in(data, size);
    const std::uint8_t fails = in.byte();
    const bool axisSendFails = (fails & 1) != 0;
    const bool axisReadFails = (fails & 2) != 0;
    // What each read delivers; the driver hands over at most the 4 bytes asked for.
    const std::string axisReply = in.take(in.byte() % 8);
    const std::string statusReply = in.take(8);

    FakeDriver bus;
    bus.script["ibwrt"] = {transfer(axisSendFails), transfer((fails & 4) != 0)};
    bus.script["ibrd"] = {transfer(axisReadFails, axisReply),
                          transfer((fails & 8) != 0, statusReply)};
    zelk::test::CountingPause pause;
    zelk::test::StubPort port;
    zelk::gpib::ControllerLink link(bus, pause, port);
    link.GpibOpen(0, 7);
    bus.clear();
    zelk::controller::AxisProtocol protocol(link, port);
    protocol.StatusCheck();

    std::string_view expected;
    std::size_t lines = 1;
    const std::uint8_t axisByte = firstByte(axisReply, 0);
    if (axisSendFails) {
        expected = zelk::controller::kSendErrorText;
    } else if (axisReadFails) {
        expected = zelk::controller::kReceiveErrorText;
    } else if ((axisByte & zelk::gpib::kAxisSelectable) == 0) {
        expected = zelk::controller::kAxisUnavailableText;
    } else {
        // The status reply lands over the axis reply; whatever arrived counts, failed or not.
        expected = zelk::controller::statusText(firstByte(statusReply, axisByte));
        lines = 2;
    }
    zelk::fuzz::require(port.status == expected, "the status text");
    zelk::fuzz::require(bus.lines().size() == lines, "the lines sent");
    return 0;
}
