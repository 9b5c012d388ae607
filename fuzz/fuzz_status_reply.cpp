// The status check on any replies to its two queries, with any of its four transfers failing:
// the status field shows the text for the byte the buffer holds, and no more is sent than the
// check's outcome calls for.
#include "FuzzInput.h"
#include "ProtocolRig.h"
#include "controller/AxisStatus.h"
#include "gpib/ReplyBits.h"

namespace {

using zelk::test::transfer;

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

    zelk::test::ProtocolRig rig;
    rig.bus.script["ibwrt"] = {transfer(axisSendFails), transfer((fails & 4) != 0)};
    rig.bus.script["ibrd"] = {transfer(axisReadFails, axisReply),
                              transfer((fails & 8) != 0, statusReply)};
    rig.protocol.StatusCheck();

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
    zelk::fuzz::require(rig.port.status == expected, "the status text");
    zelk::fuzz::require(rig.bus.lines().size() == lines, "the lines sent");
    return 0;
}
