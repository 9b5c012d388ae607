// The data lines sent to the adapter, the read time-outs, and the adapter option's values.
#include "adapter/AdapterProtocol.h"
#include "adapter/AdapterTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace zelk::adapter;

TEST(AdapterProtocol, DataLinesEscapeWhatTheAdapterWouldTakeAsLineEndOrCommand) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "\n"},
        {"A1?IB\r\n", "A1?IB\x1b\r\x1b\n\n"},
        {"++ver", "\x1b+\x1b+ver\n"},
        {"A+1", "A\x1b+1\n"},
        {"\x1b", "\x1b\x1b\n"},
        {std::string("\0\x7f\x80\xff-", 5), std::string("\0\x7f\x80\xff-\n", 6)},
    };
    for (const auto& [data, line] : cases) {
        EXPECT_EQ(dataLine(data), line);
    }
}

TEST(AdapterProtocol, ReadTimeOutsFollowTheCodeWithinTheAdaptersRange) {
    const std::vector<std::pair<int, int>> cases{
        {0, 3000},  {1, 1},     {4, 1},     {5, 1},     {6, 3},     {9, 100},   {10, 300},
        {11, 1000}, {12, 3000}, {13, 3000}, {17, 3000}, {-1, 3000}, {18, 3000},
    };
    for (const auto& [code, ms] : cases) {
        EXPECT_EQ(readTimeoutMs(code), ms) << "code " << code;
    }
}

TEST(AdapterTarget, SerialPortsAndHostsAreTold) {
    const std::vector<std::pair<std::string, AdapterTarget>> cases{
        {"/dev/ttyUSB0", SerialTarget{"/dev/ttyUSB0"}},
        {"/dev/pts/3", SerialTarget{"/dev/pts/3"}},
        {"COM3", SerialTarget{"COM3"}},
        {"com12", SerialTarget{"com12"}},
        {"192.168.1.20", TcpTarget{"192.168.1.20", 1234}},
        {"gpib-lab:5025", TcpTarget{"gpib-lab", 5025}},
        {"localhost:1", TcpTarget{"localhost", 1}},
        {"host:65535", TcpTarget{"host", 65535}},
        {"COM", TcpTarget{"COM", 1234}},
    };
    for (const auto& [text, target] : cases) {
        const auto parsed = parseAdapterTarget(text);
        ASSERT_TRUE(std::holds_alternative<AdapterTarget>(parsed)) << text;
        EXPECT_EQ(std::get<AdapterTarget>(parsed), target) << text;
    }
}

TEST(AdapterTarget, BadValuesSayWhy) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "no serial port or host given"},
        {"host:", "'host:' has no TCP port from 1 to 65535 after the colon"},
        {"host:0", "'host:0' has no TCP port from 1 to 65535 after the colon"},
        {"host:65536", "'host:65536' has no TCP port from 1 to 65535 after the colon"},
        {"host:+80", "'host:+80' has no TCP port from 1 to 65535 after the colon"},
        {"host:80:81", "'host:80:81' has no TCP port from 1 to 65535 after the colon"},
        {":1234", "':1234' is neither a serial port (/dev/..., COMn) nor host[:port]"},
        {"two words", "'two words' is neither a serial port (/dev/..., COMn) nor host[:port]"},
    };
    for (const auto& [text, why] : cases) {
        const auto parsed = parseAdapterTarget(text);
        ASSERT_TRUE(std::holds_alternative<TargetError>(parsed)) << text;
        EXPECT_EQ(std::get<TargetError>(parsed).text, why);
    }
}

} // namespace
