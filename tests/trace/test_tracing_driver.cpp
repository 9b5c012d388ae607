// The trace lines of single driver calls on the recording fake.
#include "FakeDriver.h"
#include "TraceSupport.h"
#include "trace/TraceText.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace zelk::test {
namespace {

using Strings = std::vector<std::string>;
using gpib::kCmpl;
using gpib::kEnd;
using gpib::kErr;
using gpib::kTimo;

TEST(TraceText, BytesAreEscapedIntoOneLine) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases{
        {"A1?IB\r\n", "A1?IB\\r\\n"},
        {std::string("\x80\0\x7F\x1B", 4), R"(\x80\x00\x7F\x1B)"},
        {"\t \xFF", "\\x09 \\xFF"},
        {R"(say "hi" \ bye)", R"(say \"hi\" \\ bye)"},
        {"~ !", "~ !"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(trace::escapeBytes(c.bytes), c.text);
    }
}

TEST(TraceText, StatusBitsAndErrorCodesHaveTheirNames) {
    EXPECT_EQ(trace::statusText(0), "0x0000");
    EXPECT_EQ(trace::statusText(kCmpl), "0x0100 CMPL");
    EXPECT_EQ(trace::statusText(kErr | kTimo | kCmpl), "0xC100 ERR|TIMO|CMPL");
    EXPECT_EQ(trace::statusText(0xFFFF), "0xFFFF ERR|TIMO|END|SRQI|RQS|CMPL|LOK|REM|CIC|ATN|TACS|"
                                         "LACS|DTAS|DCAS");
    EXPECT_EQ(trace::statusText(0x0600), "0x0600") << "bits without a name only in the number";

    const std::array<const char*, 21> names{"EDVR", "ECIC", "ENOL", "EADR", "EARG", "ESAC", "EABO",
                                            "ENEB", "EDMA", "9",    "EOIP", "ECAP", "EFSO", "13",
                                            "EBUS", "ESTB", "ESRQ", "17",   "18",   "19",   "ETAB"};
    for (std::size_t code = 0; code < names.size(); ++code) {
        EXPECT_EQ(trace::errorName(static_cast<int>(code)), names[code]);
    }
    EXPECT_EQ(trace::errorName(gpib::kErrorUnknown), "unknown") << "a driver that cannot tell";
    EXPECT_EQ(trace::errorName(21), "21");
}

class TracingDriverTest : public ::testing::Test {
  protected:
    FakeDriver fake;
    Traced traced{fake};
    gpib::GpibDriver& driver = traced.driver;
};

// Each call line holds the arguments, the bytes and what the call handed back.
TEST_F(TracingDriverTest, EveryCallIsOneLine) {
    fake.replies["A1?S"] = "-250\r\n";
    short listener = 0;
    char statusByte = 0;
    fake.pollBytes.push_back(0x41);
    std::array<char, 8> buffer{};

    EXPECT_EQ(driver.ibfind("GPIB0"), 16);
    EXPECT_EQ(driver.ibconfig(16, 7, 0), kCmpl);
    EXPECT_EQ(driver.ibdev(0, 7, 0, 11, 1, gpib::kEosWord), 17);
    EXPECT_EQ(driver.ibln(17, 7, 0, &listener), kCmpl);
    EXPECT_EQ(driver.ibwrt(17, "A1?S\r\n", 6), kCmpl);
    EXPECT_EQ(driver.ibrd(17, buffer.data(), 8), kCmpl | kEnd);
    EXPECT_EQ(driver.ibrsp(17, &statusByte), kCmpl);
    EXPECT_EQ(driver.ibonl(17, 0), kCmpl);
    EXPECT_EQ(driver.ibfind("GPIB1"), -1);
    EXPECT_EQ(listener, 1);
    EXPECT_EQ(statusByte, 0x41);
    EXPECT_EQ(std::string(buffer.data(), 6), "-250\r\n");

    EXPECT_EQ(traced.lines,
              (Strings{
                  "     0.250 ibfind(\"GPIB0\") = 16 ibsta 0x0100 CMPL",
                  "     0.500 ibconfig(16, 7, 0) = 0x0100 CMPL",
                  "     0.750 ibdev(0, 7, 0, 11, 1, 5130) = 17 ibsta 0x0100 CMPL",
                  "     1.000 ibln(17, 7, 0) = 0x0100 CMPL, listener 1",
                  "     1.250 ibwrt(17, \"A1?S\\r\\n\", 6) = 0x0100 CMPL",
                  "     1.500 ibrd(17, 8) = 0x2100 END|CMPL, read \"-250\\r\\n\"",
                  "     1.750 ibrsp(17) = 0x0100 CMPL, status byte 0x41",
                  "     2.000 ibonl(17, 0) = 0x0100 CMPL",
                  "     2.250 ibfind(\"GPIB1\") = -1 ibsta 0x8100 ERR|CMPL iberr EDVR",
              }));
}

// A line's time is the moment its call returned: a read that waits 2 ms for its reply is
// stamped after the wait, so that the gap before a call shows what the panel did and the gap
// after it what the bus took.
TEST_F(TracingDriverTest, ALineIsStampedWhenItsCallReturned) {
    fake.replies["A1?S"] = "7\r\n";
    fake.onCall = [this](const FakeDriver::Call& made) {
        if (made.fn == "ibrd") {
            traced.now += std::chrono::milliseconds(2);
        }
    };
    std::array<char, 8> buffer{};
    driver.ibwrt(17, "A1?S\r\n", 6);
    driver.ibrd(17, buffer.data(), 8);

    EXPECT_EQ(traced.lines, (Strings{
                                "     0.250 ibwrt(17, \"A1?S\\r\\n\", 6) = 0x0100 CMPL",
                                "     2.500 ibrd(17, 8) = 0x2100 END|CMPL, read \"7\\r\\n\"",
                            }));
}

TEST_F(TracingDriverTest, AFailedCallNamesItsErrorAndTheStatusQueriesPassWithoutALine) {
    fake.script["ibwrt"].push_back({kErr, kErr, gpib::kEnol});
    EXPECT_EQ(driver.ibwrt(17, "E\r\n", 3), kErr);
    EXPECT_EQ(driver.threadIbsta(), kErr);
    EXPECT_EQ(driver.threadIberr(), gpib::kEnol);
    fake.script["ibdev"].push_back({-1, kErr, gpib::kEneb});
    EXPECT_EQ(driver.ibdev(3, 7, 0, 11, 1, gpib::kEosWord), -1);
    EXPECT_EQ(driver.threadIberr(), gpib::kEneb);

    EXPECT_EQ(traced.lines,
              (Strings{
                  "     0.250 ibwrt(17, \"E\\r\\n\", 3) = 0x8000 ERR iberr ENOL",
                  "     0.500 ibdev(3, 7, 0, 11, 1, 5130) = -1 ibsta 0x8000 ERR iberr ENEB",
              }));
    EXPECT_EQ(fake.log(), (Strings{"ibwrt(17,\"E\\r\\n\")", "ibdev(3,7,0,11,1,5130)"}));
}

// Without a byte count from the driver, the bytes read are told from the status and the bytes.
TEST_F(TracingDriverTest, TheBytesReadAreThoseTheReadDelivered) {
    struct Case {
        const char* name;
        int eos;              // of the device opened
        std::string before;   // the caller's buffer, 6 bytes
        FakeDriver::Result r; // what the read does
        std::string read;
    };
    const std::vector<Case> cases{
        {"ends at the end byte, even where the buffer held the same",
         gpib::kEosWord,
         std::string("\x80\r\n\0\0\0", 6),
         {kCmpl | kEnd, kCmpl | kEnd, 0, std::string("\0\r\n", 3)},
         R"(\x00\r\n)"},
        {"fills the count", gpib::kEosWord, "......", {kCmpl, kCmpl, 0, "123456789"}, "123456"},
        {"times out part-way",
         gpib::kEosWord,
         "......",
         {kErr | kTimo | kCmpl, kErr | kTimo | kCmpl, gpib::kEabo, "12"},
         "12"},
        {"ends at EOI without an end byte", 0, "......", {kCmpl | kEnd, kCmpl | kEnd, 0, "7"}, "7"},
        {"brings nothing", gpib::kEosWord, "......", {kErr, kErr, gpib::kEabo, ""}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int ud = driver.ibdev(0, 7, 0, 11, 1, c.eos);
        traced.restart();
        fake.script["ibrd"].push_back(c.r);
        std::string buffer = c.before;
        driver.ibrd(ud, buffer.data(), 6);
        ASSERT_EQ(traced.lines.size(), 1U);
        const std::string& line = traced.lines.front();
        EXPECT_EQ(line.substr(line.find(", read ")), ", read \"" + c.read + "\"");
        driver.ibonl(ud, 0);
    }
}

TEST(TracingDriver, ARunOfIdenticalServiceRequestTestsIsOneLine) {
    FakeDriver fake;
    fake.requestAtWait = 4;
    Strings lines;
    {
        std::chrono::microseconds now{};
        trace::TracingDriver driver(fake, std::make_unique<LinesSink>(lines), [&now] {
            now += std::chrono::microseconds(250);
            return now;
        });
        for (int i = 0; i < 4; ++i) {
            driver.ibwait(0, 0);
        }
        EXPECT_EQ(lines, Strings{"     0.250 ibwait(0, 0) = 0x0100 CMPL, 3 times until 0.750"})
            << "the changed result ends the run";
        char statusByte = 0;
        driver.ibrsp(17, &statusByte);
        driver.ibwait(0, 0);
        driver.ibwait(16, 0);
        driver.ibwait(16, 0);
        EXPECT_EQ(lines.size(), 4U) << "the last run is still open";
    }
    EXPECT_EQ(lines, (Strings{
                         "     0.250 ibwait(0, 0) = 0x0100 CMPL, 3 times until 0.750",
                         "     1.000 ibwait(0, 0) = 0x1100 SRQI|CMPL",
                         "     1.250 ibrsp(17) = 0x0100 CMPL, status byte 0x40",
                         "     1.500 ibwait(0, 0) = 0x0100 CMPL",
                         "     1.750 ibwait(16, 0) = 0x0100 CMPL, 2 times until 2.000",
                     }));
}

} // namespace
} // namespace zelk::test
