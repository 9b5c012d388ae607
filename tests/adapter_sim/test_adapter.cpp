// The emulated adapter on a clock that the test moves: the host's lines, the settings, what the
// controller is handed, the answers and when they are due.
#include "adapter_sim/Adapter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace zelk::adapter_sim {
namespace {

using namespace std::chrono_literals;

constexpr auto kLatency = 2ms;

class AdapterTest : public ::testing::Test {
  protected:
    explicit AdapterTest(Settings powerOn = {}, Model model = {})
        : adapter(clock, kLatency, powerOn, model) {
        adapter.watchDeliveries(
            [this](std::string_view bytes, bool eoi) { delivered.emplace_back(bytes, eoi); });
    }

    // What the host gets back within `wait` of sending `bytes`.
    std::string exchange(std::string_view bytes, sim::Time wait = kLatency) {
        adapter.receive(bytes);
        return after(wait);
    }
    std::string after(sim::Time wait) {
        clock->advance(wait);
        adapter.serve();
        return adapter.takeOutput();
    }
    // Addresses the controller and lets nothing be added to the host's data.
    void controllerSetUp() { EXPECT_EQ(exchange("++addr 7\n++eos 3\n++read_tmo_ms 100\n"), ""); }

    std::shared_ptr<sim::ManualClock> clock = std::make_shared<sim::ManualClock>();
    Adapter adapter;
    std::vector<std::pair<std::string, bool>> delivered;
};

TEST(HostLines, CutsTheStreamAsTheAdapterDoes) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<HostLine> lines;
    };
    const std::string esc = "\x1b";
    const std::vector<Case> cases{
        {"CR, LF and CR LF end a line alike",
         {"++ver\r++ver\n++ver\r\n"},
         {{"++ver", true}, {"++ver", true}, {"++ver", true}}},
        {"escaped line ends, ESC and + are data",
         {"A1?S" + esc + "\r" + esc + "\n" + esc + esc + esc + "+\n"},
         {{"A1?S\r\n\x1b+", false}}},
        {"escaped pluses make data",
         {esc + "++addr\n+" + esc + "+x\n"},
         {{"++addr", false}, {"++x", false}}},
        {"pluses later in the line are data", {"A1#L+5\n"}, {{"A1#L+5", false}}},
        {"a line in pieces, split inside the escape and the pluses",
         {"+", "+addr 7", esc, "\r", "\n"},
         {{"++addr 7\r", true}}},
        {"a half line is held back", {"++ver"}, {}},
        {"empty lines are nothing", {"\r\n\n\r"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostLines lines;
        for (const std::string& piece : c.pieces) {
            lines.feed(piece);
        }
        std::vector<HostLine> got;
        while (!lines.empty()) {
            got.push_back(lines.take());
        }
        ASSERT_EQ(got.size(), c.lines.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].bytes, c.lines[i].bytes);
            EXPECT_EQ(got[i].command, c.lines[i].command);
        }
    }
}

TEST(HostLines, AnOverlongLineIsCutAndTheNextStandsAlone) {
    HostLines lines;
    lines.feed(std::string(HostLines::kMaxLine + 100, 'x') + "\n++ver\n");
    EXPECT_EQ(lines.take().bytes, std::string(HostLines::kMaxLine, 'x'));
    EXPECT_EQ(lines.take().bytes, "++ver");
    EXPECT_TRUE(lines.empty());
}

TEST_F(AdapterTest, SettingsAreQueriedSetAndBadValuesIgnored) {
    struct Case {
        const char* sent;
        const char* answer;
    };
    const std::vector<Case> cases{
        {"++addr", "0\r\n"},
        {"++addr 7", ""},
        {"++addr", "7\r\n"},
        {"++addr 9 96", ""},
        {"++addr", "9 96\r\n"},
        {"++addr 31", ""},
        {"++addr 5 95", ""},
        {"++addr 5x", ""},
        {"++addr", "9 96\r\n"},
        {"++eos", "0\r\n"},
        {"++eos 3", ""},
        {"++eos 4", ""},
        {"++eos", "3\r\n"},
        {"++read_tmo_ms 0", ""},
        {"++read_tmo_ms 3001", ""},
        {"++read_tmo_ms", "500\r\n"},
        {"++read_tmo_ms 3000", ""},
        {"++read_tmo_ms", "3000\r\n"},
        {"++auto 1 2", ""},
        {"++auto", "0\r\n"},
        {"++eoi -1", ""},
        {"++eoi", "1\r\n"},
        {"++mode", "1\r\n"},
        {"++savecfg", "1\r\n"},
        {"++eot_char 256", ""},
        {"++eot_char", "0\r\n"},
        {"++bogus 1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        EXPECT_EQ(exchange(std::string(c.sent) + "\n"), c.answer);
    }
    EXPECT_EQ(exchange("++ver\n"), "zelk-adapter-sim version 1.0 (++ protocol)\r\n");
}

TEST_F(AdapterTest, AnAnswerIsDueOneRoundTripAfterItsLine) {
    adapter.receive("++eos\n");
    EXPECT_EQ(adapter.nextEvent(), clock->now() + kLatency);
    EXPECT_EQ(after(kLatency - 1ns), "");
    EXPECT_EQ(after(1ns), "0\r\n");
    EXPECT_EQ(adapter.nextEvent(), std::nullopt);
}

TEST_F(AdapterTest, DataGetsTheTerminatorThatEosSays) {
    EXPECT_EQ(exchange("++addr 7\n"), "");
    const std::vector<std::pair<const char*, const char*>> cases{
        {"0", "A1\r\n"}, {"1", "A1\r"}, {"2", "A1\n"}, {"3", "A1"}};
    for (const auto& [eos, sent] : cases) {
        delivered.clear();
        exchange(std::string("++eos ") + eos + "\nA1\n");
        ASSERT_EQ(delivered.size(), 1U) << "eos " << eos;
        EXPECT_EQ(delivered[0].first, sent);
        EXPECT_TRUE(delivered[0].second) << "EOI with the last byte";
    }
    delivered.clear();
    exchange("++eoi 0\nA1\n");
    EXPECT_EQ(delivered, (std::vector<std::pair<std::string, bool>>{{"A1", false}}));
}

TEST_F(AdapterTest, EscapedLineEndsReachTheControllerAndItsReplyIsRead) {
    controllerSetUp();
    EXPECT_EQ(exchange("A1?S\x1b\r\x1b\n\n++read 10\n"), "0\r\n");
    EXPECT_EQ(delivered, (std::vector<std::pair<std::string, bool>>{{"A1?S\r\n", true}}));
    // The status bytes are binary: 0x80 and 0x00 come through untouched.
    EXPECT_EQ(exchange("A1?IB\x1b\r\x1b\n\n++read eoi\n"), std::string("\x80\r\n"));
    EXPECT_EQ(exchange("A1?IA\x1b\r\x1b\n\n++read 10\n"), std::string("\0\r\n", 3));
}

TEST_F(AdapterTest, AReadStopsAtItsEndAndLeavesTheRest) {
    controllerSetUp();
    exchange("A1?S\x1b\r\x1b\nA2?S\x1b\r\x1b\n\n");
    EXPECT_EQ(exchange("++read 13\n"), "0\r");
    EXPECT_EQ(exchange("++read eoi\n"), "\n");
    EXPECT_EQ(exchange("++eot_enable 1\n++eot_char 33\n++read eoi\n"), "0\r\n!");
}

TEST_F(AdapterTest, NobodyAnswersAtAnotherAddressAndTheAdapterWaitsTheTimeOut) {
    controllerSetUp();
    for (const char* silent : {"++addr 5\n++read 10\n", "++addr 7\n++read 10\n", "++spoll 3\n",
                               "++spoll 7 96\n", "++addr 5\n++spoll\n", "++addr 7\n++read\n"}) {
        SCOPED_TRACE(silent);
        adapter.receive(silent);
        EXPECT_EQ(adapter.nextEvent(), clock->now() + 100ms) << "when it takes lines again";
        adapter.receive("++ver\n"); // waits behind the read
        EXPECT_FALSE(adapter.ready());
        EXPECT_EQ(after(100ms - 1ns), "") << "nothing within the read time-out";
        EXPECT_EQ(after(1ns), "") << "the waiting line runs now, its answer one round trip on";
        EXPECT_EQ(after(kLatency), "zelk-adapter-sim version 1.0 (++ protocol)\r\n");
        EXPECT_TRUE(adapter.ready());
    }
    delivered.clear();
    exchange("++addr 5\nA1?S\n");
    EXPECT_TRUE(delivered.empty()) << "data for nobody is lost on the bus";
}

TEST_F(AdapterTest, ServiceRequestAndSerialPollFollowTheController) {
    controllerSetUp();
    EXPECT_EQ(exchange("++srq\n++spoll 7\n"), "0\r\n0\r\n");
    exchange("A1#L100R0F1000P10UG\x1b\r\x1b\n\n");
    EXPECT_EQ(exchange("++srq\n"), "0\r\n") << "moving";
    after(1s);
    EXPECT_EQ(exchange("++srq\n"), "1\r\n") << "the move has ended";
    EXPECT_EQ(exchange("++spoll 7\n++srq\n++spoll\n"), "64\r\n0\r\n0\r\n");
}

TEST_F(AdapterTest, FindListenersAnswersTheAddressesThatListen) {
    EXPECT_EQ(exchange("++findlstn\n"), "7\r\n");
    EXPECT_EQ(exchange("++findlstn 3 7\n"), "7\r\n");
    EXPECT_EQ(exchange("++findlstn 3 5\n"), "\r\n");
    EXPECT_EQ(exchange("++findlstn 31\n"), "");
}

TEST_F(AdapterTest, AutoReadReadsAfterEveryDataLine) {
    controllerSetUp();
    EXPECT_EQ(exchange("++auto 1\nA1?S\x1b\r\x1b\n\n"), "0\r\n");
    adapter.receive("A1\x1b\r\x1b\n\n++ver\n"); // no reply: the read waits out its time-out
    EXPECT_EQ(after(100ms), "");
    EXPECT_FALSE(after(kLatency).empty());
}

TEST_F(AdapterTest, DeviceModeTakesNoDataAndNoControllerCommands) {
    controllerSetUp();
    exchange("++mode 0\nA1?S\x1b\r\x1b\n\n");
    EXPECT_TRUE(delivered.empty());
    EXPECT_EQ(exchange("++read 10\n++srq\n++spoll 7\n++mode\n"), "0\r\n");
}

TEST_F(AdapterTest, SavedSettingsOutliveAPowerCycle) {
    exchange("++addr 7\n++eos 2\n++savecfg 0\n++eos 1\n++read_tmo_ms 50\n");
    adapter.receive("++eos\n++addr"); // a half line and an answer not yet sent are lost
    adapter.powerCycle();
    EXPECT_EQ(after(kLatency), "");
    EXPECT_EQ(exchange("\n++eos\n++addr\n++read_tmo_ms\n++savecfg\n"), "2\r\n7\r\n500\r\n1\r\n");
}

class AdapterWithOddSavedSettings : public AdapterTest {
  protected:
    AdapterWithOddSavedSettings() : AdapterTest(Settings{.autoRead = 1, .eos = 2, .pad = 5}) {}
};

TEST_F(AdapterWithOddSavedSettings, PowersUpWithThem) {
    EXPECT_EQ(exchange("++auto\n++eos\n++addr\n"), "1\r\n2\r\n5\r\n");
}

TEST_F(AdapterTest, TheManualsAdapterWritesItsFlashAtEveryChangeUntilSavecfgIsOff) {
    exchange("++addr 7\n++eos 3\n++eoi 1\n");
    EXPECT_EQ(adapter.flashWrites(), 3);
    exchange("++savecfg 0\n++addr 5\n++eos 2\n++read_tmo_ms 10\n");
    EXPECT_EQ(adapter.flashWrites(), 3);
}

class RepliesWithoutEoi : public AdapterTest {
  protected:
    RepliesWithoutEoi() : AdapterTest({}, Model{.replyEoi = false}) {}
};

TEST_F(RepliesWithoutEoi, AReadToEoiWaitsOutItsTimeOut) {
    controllerSetUp();
    adapter.receive("A1?S\x1b\r\x1b\n\n++read eoi\n++ver\n");
    EXPECT_EQ(after(kLatency), "0\r\n") << "what came is sent on at once";
    EXPECT_FALSE(adapter.ready()) << "but the read waits for EOI";
    EXPECT_EQ(after(100ms), "");
    EXPECT_FALSE(after(kLatency).empty());
    EXPECT_EQ(exchange("A1?S\x1b\r\x1b\n\n++read 10\n++ver\n").substr(0, 3), "0\r\n");
}

class OpenFirmwareTest : public AdapterTest {
  protected:
    OpenFirmwareTest() : AdapterTest({}, Model{.firmware = Firmware::OpenFirmware}) {}
};

TEST_F(OpenFirmwareTest, ReadsEndAtEoiUnderEoiOnAndAtTheRecordEndUnderEoiOff) {
    EXPECT_EQ(exchange("++ver\n"), "AR488 GPIB controller, ver. 0.53.04, 13/04/2025\r\n");
    controllerSetUp();
    struct Case {
        const char* name;
        std::string lines;
        std::string answer;
        bool waits; // the read waits out its time-out
    };
    const std::vector<Case> cases{
        {"++read 10 is address 10 to talk: nobody", "++read 10\n", "", true},
        {"++read 7 is the controller, to EOI", "++read 7\n", "0\r\n", false},
        {"a byte past 30 is refused", "++read 255\n", "Invalid parameter\r\n", false},
        {"under ++eoi 1 the end byte is not looked at", "++read 7 96 13\n", "", true},
        {"under ++eoi 0 a read ends at ++eor", "++eoi 0\n++eor 1\n++read\n", "0\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exchange("++eoi 1\nA1?S\x1b\r\x1b\n\n");
        adapter.receive(c.lines);
        EXPECT_EQ(after(kLatency), c.answer);
        EXPECT_EQ(adapter.ready(), !c.waits);
        after(100ms);
        adapter.receive("++eoi 1\n++read eoi\n"); // what is left of the reply, if anything
        after(250ms);
    }
}

TEST_F(OpenFirmwareTest, RefusesWithTextAndWritesItsFlashAtEverySavecfg) {
    EXPECT_EQ(exchange("++addr 0\n++spoll 7 96\n++spoll 0\n++eos 9\n++bogus\n"),
              "Invalid parameter\r\nInvalid parameter\r\nInvalid parameter\r\n"
              "Invalid parameter\r\nUnrecognized command\r\n");
    exchange("++addr 7\n++eos 3\n");
    EXPECT_EQ(adapter.flashWrites(), 0);
    exchange("++savecfg 0\n++savecfg\n");
    EXPECT_EQ(adapter.flashWrites(), 2);
    EXPECT_EQ(exchange("++savecfg\n++eos\n"), "3\r\n");
}

class RestartingBoard : public AdapterTest {
  protected:
    RestartingBoard() : AdapterTest({}, Model{.restartOnOpen = 1600ms}) {}
};

TEST_F(RestartingBoard, LosesWhatComesWhileItStarts) {
    exchange("++eos 2\n++savecfg 0\n++eos 1\n");
    adapter.hostOpened();
    EXPECT_EQ(exchange("++ver\n", 1600ms - 1ns), "");
    EXPECT_EQ(exchange("++eos\n", 1ns), "");
    EXPECT_EQ(exchange("++eos\n"), "2\r\n") << "started with its saved settings";
}

} // namespace
} // namespace zelk::adapter_sim
