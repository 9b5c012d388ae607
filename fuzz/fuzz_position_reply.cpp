// The refresh on any reply to the position query, as the driver delivers it into the 256-character
// buffer. Half of the inputs are well-formed replies built from a number of any size, so that the
// position shown can be checked against that number.
#include "FuzzInput.h"
#include "ProtocolRig.h"

#include <charconv>
#include <limits>
#include <optional>

namespace {

constexpr std::size_t kBuffer = 256;

// What the position field shows after a refresh whose position read delivers `reply`.
std::string shownFor(const std::string& reply, bool readFails) {
    zelk::test::ProtocolRig rig;
    rig.bus.script["ibrd"] = {
        {.bytes = "\x80"}, {.bytes = std::string(1, '\0')}, zelk::test::transfer(readFails, reply)};
    rig.protocol.Refresh();
    return rig.port.position;
}

struct Built {
    std::string reply;
    std::string shown;
};

// A reply "<sign><digits>[.<digit>]" CR LF <junk>, with blanks, tabs and line feeds strewn
// through the number, and what it must show: the number rounded half to even, or the
// out-of-range text.
Built buildReply(zelk::fuzz::Input& in) {
    const auto raw = in.value<std::int64_t>();
    const std::uint8_t shape = in.byte();
    const bool negative = raw < 0;
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(raw) : static_cast<std::uint64_t>(raw);
    // Mostly numbers near the edges of the 32-bit range, some small, some of any size.
    constexpr std::uint64_t kEdge = std::uint64_t{1} << 31;
    switch (shape % 4) {
    case 0:
        magnitude = kEdge - 4 + magnitude % 8;
        break;
    case 1:
        magnitude %= 1000;
        break;
    case 2:
        magnitude %= std::uint64_t{1} << 34;
        break;
    default:
        break;
    }
    const int fraction = (shape / 4) % 11; // 10: no fraction
    std::string number = std::string(in.byte() % 4, '0') + std::to_string(magnitude);
    if (fraction < 10) {
        number += "." + std::to_string(fraction);
    }
    if (negative) {
        number.insert(0, "-");
    } else if ((shape & 0x80) != 0) {
        number.insert(0, "+");
    }
    for (int blanks = in.byte() % 8; blanks > 0; --blanks) {
        const std::size_t at = in.byte() % (number.size() + 1);
        number.insert(at, 1, " \t\n"[in.byte() % 3]);
    }

    std::string shown = "範囲外";
    if (magnitude < kEdge * 2) {
        const auto whole = static_cast<std::int64_t>(magnitude);
        const bool up = fraction < 10 && (fraction > 5 || (fraction == 5 && whole % 2 == 1));
        const std::int64_t rounded = (negative ? -1 : 1) * (whole + (up ? 1 : 0));
        if (rounded >= std::numeric_limits<std::int32_t>::min() &&
            rounded <= std::numeric_limits<std::int32_t>::max()) {
            shown = std::to_string(rounded);
        }
    }
    // The CR LF must lie inside the buffer.
    if (number.size() + 2 > kBuffer) {
        shown = "0";
    }
    return {number + "\r\n" + in.rest(), shown};
}

bool isShownPosition(const std::string& shown) {
    if (shown == "範囲外") {
        return true;
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), value);
    return error == std::errc{} && end == shown.data() + shown.size() &&
           std::to_string(value) == shown;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    zelk::fuzz::Input in(data, size);
    const std::uint8_t mode = in.byte();
    const bool readFails = (mode & 2) != 0;
    std::optional<Built> built;
    std::string reply;
    if ((mode & 1) != 0) {
        built = buildReply(in);
        reply = built->reply;
    } else {
        reply = in.rest();
    }

    const std::string shown = shownFor(reply, readFails);
    zelk::fuzz::require(isShownPosition(shown), "a 32-bit position or the out-of-range text");
    if (readFails) {
        zelk::fuzz::require(shown == "0", "a failed read shows 0");
        return 0;
    }
    if (built) {
        zelk::fuzz::require(shown == built->shown, "the number of a well-formed reply");
    }
    std::string buffer = reply.substr(0, kBuffer);
    buffer.resize(kBuffer, ' ');
    const auto crlf = buffer.find("\r\n");
    if (crlf == std::string::npos) {
        zelk::fuzz::require(shown == "0", "a reply without CR LF shows 0");
        return 0;
    }
    // Nothing after the first CR LF counts.
    zelk::fuzz::require(shownFor(buffer.substr(0, crlf + 2) + "-77.5e3\r\n", false) == shown,
                        "what follows the reply's CR LF");
    return 0;
}
