#include "tango/DeviceState.h"
#include "tango/TangoService.h"

#include <gtest/gtest.h>

#include <sstream>

using zelk::remote::Activity;
using zelk::remote::StatusWord;
using zelk::tango::PanelReading;

namespace {

PanelReading reading(StatusWord word, Activity activity = Activity::Idle) {
    PanelReading r;
    r.shown.word = word;
    r.activity = activity;
    return r;
}

TEST(DeviceState, FollowsWhoMovesThenWhatTheStatusFieldSays) {
    struct Case {
        StatusWord word;
        Activity activity;
        Tango::DevState state;
    };
    const Case cases[] = {
        {StatusWord::Idle, Activity::Idle, Tango::ON},
        {StatusWord::Origin, Activity::Idle, Tango::ON},
        {StatusWord::Moving, Activity::Idle, Tango::MOVING},
        {StatusWord::CwLimit, Activity::Idle, Tango::ALARM},
        {StatusWord::CcwLimit, Activity::Idle, Tango::ALARM},
        {StatusWord::NoStage, Activity::Idle, Tango::FAULT},
        {StatusWord::NoAxis, Activity::Idle, Tango::FAULT},
        {StatusWord::Error, Activity::Idle, Tango::FAULT},
        // A client's move is MOVING from its acceptance on, before the axis shows it.
        {StatusWord::Idle, Activity::RemoteMove, Tango::MOVING},
        {StatusWord::CwLimit, Activity::RemoteMove, Tango::MOVING},
        // The operator's moves keep clients off.
        {StatusWord::Moving, Activity::JogHeld, Tango::DISABLE},
        {StatusWord::Moving, Activity::PanelMove, Tango::DISABLE},
        {StatusWord::Error, Activity::PanelMove, Tango::DISABLE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(zelk::tango::deviceState(reading(c.word, c.activity)), c.state)
            << static_cast<int>(c.word) << " " << static_cast<int>(c.activity);
    }
    PanelReading closing = reading(StatusWord::Idle);
    closing.open = false;
    EXPECT_EQ(zelk::tango::deviceState(closing), Tango::OFF);
}

TEST(DeviceState, TheSwitchesAreTheStatusWords) {
    EXPECT_TRUE(zelk::tango::cwLimit(reading(StatusWord::CwLimit)));
    EXPECT_TRUE(zelk::tango::ccwLimit(reading(StatusWord::CcwLimit)));
    EXPECT_TRUE(zelk::tango::originSensor(reading(StatusWord::Origin)));
    for (const auto word : {StatusWord::Idle, StatusWord::Moving, StatusWord::NoStage}) {
        const PanelReading r = reading(word);
        EXPECT_FALSE(zelk::tango::cwLimit(r) || zelk::tango::ccwLimit(r) ||
                     zelk::tango::originSensor(r));
    }
}

TEST(DeviceState, AnEntryIsANumberOnlyWhenItIsAWholeNumber) {
    EXPECT_EQ(zelk::tango::entryNumber("100"), 100);
    EXPECT_EQ(zelk::tango::entryNumber("-5"), -5);
    for (const char* text : {"", "1.0", "12a", " 100", "99999999999"}) {
        EXPECT_EQ(zelk::tango::entryNumber(text), std::nullopt) << text;
    }
}

TEST(DeviceOptions, AreCheckedBeforeAnythingIsServed) {
    struct Case {
        const char* device;
        std::optional<std::string> port;
        bool database;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"zelk/motor/1", "10000", false, true, ""},
        {"zelk/motor/1", std::nullopt, true, true, ""},
        {"zelk/motor/1", "0", true, true, ""},
        {"zelk/motor/1", "127.0.0.2:10000", false, true, ""},
        {"zelk/motor/1", std::nullopt, false, false,
         "p: --tango: needs --tango-port PORT when TANGO_HOST names no database\n"},
        {"zelk/motor/1", "0", false, false,
         "p: --tango-port: 0 (any free port) needs a database to tell clients the port\n"},
        {"zelk/motor/1", "65536", false, false,
         "p: --tango-port: [ADDR:]PORT, such as 10000 or 192.0.2.5:10000\n"},
        {"zelk/motor/1", "host:10000", false, false,
         "p: --tango-port: [ADDR:]PORT, such as 10000 or 192.0.2.5:10000\n"},
        {"zelk/motor/1", "", false, false,
         "p: --tango-port: [ADDR:]PORT, such as 10000 or 192.0.2.5:10000\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        EXPECT_EQ(zelk::tango::checkOptions({"p", c.device, "1", c.port, c.database}, err), c.ok)
            << c.port.value_or("-");
        EXPECT_EQ(err.str(), c.error) << c.port.value_or("-");
    }
    for (const char* device : {"zelk/motor", "zelk//1", "/zelk/motor/1", "zelk/motor/1/", "a/b/c/d",
                               "zelk/mo tor/1", "zelk/motor/1;"}) {
        std::ostringstream err;
        EXPECT_FALSE(zelk::tango::checkOptions({"p", device, "1", "10000", false}, err)) << device;
        EXPECT_EQ(err.str(),
                  "p: --tango: a device name is domain/family/member, such as zelk/motor/1\n");
    }
}

TEST(DeviceOptions, AnEndpointBeyondLoopbackIsServedWithAWarning) {
    std::ostringstream err;
    EXPECT_TRUE(zelk::tango::checkOptions({"p", "zelk/motor/1", "1", "0.0.0.0:10000", false}, err));
    EXPECT_EQ(err.str(), "p: warning: the TANGO device takes commands from every host that "
                         "reaches 0.0.0.0; TANGO has no authentication\n");
}

} // namespace
