#include "tango/ZelkMotor.h"

#include "tango/DeviceState.h"

#include <array>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace zelk::tango {
namespace {

using remote::Refusal;

struct RefusalText {
    Refusal refusal;
    const char* reason;
    const char* description;
};

// What a client is told of a command the panel refused; nothing was sent for it. A bad value
// carries the panel's own message instead.
constexpr std::array<RefusalText, 7> kRefusals{{
    {Refusal::JogHeld, "ZELK_JogHeld", "The operator holds a jog on the panel; nothing was sent"},
    {Refusal::MoveAwaited, "ZELK_MoveAwaited", "A move is awaited on the panel; nothing was sent"},
    {Refusal::PanelBusy, "ZELK_PanelBusy",
     "A dialog or message of the panel is open; nothing was sent"},
    {Refusal::Refreshing, "ZELK_Refreshing", "The panel is refreshing; nothing was sent"},
    {Refusal::NoConnection, "ZELK_NoConnection",
     "The panel has no connection to the controller; nothing was sent"},
    {Refusal::BadValue, "ZELK_BadValue", ""},
    {Refusal::PositionUnknown, "ZELK_PositionUnknown",
     "The position the panel read holds no number; nothing was sent"},
}};

[[noreturn]] void throwRefusal(const remote::Result& result, const char* origin) {
    for (const auto& text : kRefusals) {
        if (text.refusal == result.refusal) {
            std::string description = text.description;
            if (result.refusal == Refusal::BadValue) {
                // The panel's own message where it has one (the entries, the new position);
                // the axis and the origin-return mode are lists there, and have none.
                description = !result.panelMessage.empty()
                                  ? result.panelMessage
                                  : "The value must be " + std::to_string(result.low) + " to " +
                                        std::to_string(result.high) + "; nothing was sent";
            }
            Tango::Except::throw_exception(text.reason, description, origin);
        }
    }
    Tango::Except::throw_exception("ZELK_Refused", "The panel refused the command", origin);
}

// The entry a speed attribute stands for; the reading keeps their texts in this order.
controller::Entry speedEntry(Quantity quantity) {
    switch (quantity) {
    case Quantity::InitialSpeed:
        return controller::Entry::InitialSpeed;
    case Quantity::Rate:
        return controller::Entry::Rate;
    default:
        return controller::Entry::DriveSpeed;
    }
}

} // namespace

ZelkMotor::ZelkMotor(Tango::DeviceClass* deviceClass, std::string& name, PanelBridge& bridge)
    : TANGO_BASE_CLASS(deviceClass, name), bridge_(bridge), panelThread_(pthread_self()) {
    init_device();
}

void ZelkMotor::signal_handler(long signo) {
    // The panel stops what it set moving and closes, and ends TANGO's server itself on its way
    // out; TANGO, which would end the server as soon as this returns, under the panel's feet,
    // is kept waiting here until the process ends.
    pthread_kill(panelThread_, static_cast<int>(signo));
    for (;;) {
        std::this_thread::sleep_for(std::chrono::hours(1));
    }
}

void ZelkMotor::init_device() {
    // The termination signals TANGO's signal thread waits for; it drops SIGHUP itself.
    for (const int signal : {SIGINT, SIGTERM, SIGQUIT}) {
        register_signal(signal);
    }
    // Pushed by the device itself whenever the panel's state or position changes, so that
    // clients subscribe without any polling in the server.
    set_change_event("State", true, false);
    set_change_event("Position", true, false);
}

Tango::DevState ZelkMotor::dev_state() {
    const Tango::DevState state = deviceState(bridge_.freshReading());
    set_state(state);
    return state;
}

Tango::ConstDevString ZelkMotor::dev_status() {
    status_ = bridge_.freshReading().shown.statusText;
    return status_.c_str();
}

void ZelkMotor::read_attr_hardware(std::vector<long>&) {
    reading_ = bridge_.freshReading();
}

void ZelkMotor::readAttribute(Quantity quantity, Tango::Attribute& attribute) {
    switch (quantity) {
    case Quantity::Position:
        setNumber(attribute, reading_.shown.position);
        return;
    case Quantity::Axis:
        shortValue_ = static_cast<Tango::DevShort>(reading_.axis);
        attribute.set_value(&shortValue_);
        return;
    case Quantity::InitialSpeed:
    case Quantity::Rate:
    case Quantity::DriveSpeed:
        setNumber(attribute,
                  entryNumber(reading_.speeds.at(static_cast<std::size_t>(speedEntry(quantity)))));
        return;
    case Quantity::CwLimit:
        setFlag(attribute, cwLimit(reading_));
        return;
    case Quantity::CcwLimit:
        setFlag(attribute, ccwLimit(reading_));
        return;
    case Quantity::OriginSensor:
        setFlag(attribute, originSensor(reading_));
        return;
    }
}

void ZelkMotor::setNumber(Tango::Attribute& attribute, std::optional<std::int32_t> number) {
    if (!number) {
        // The field holds no number: a reading without a value.
        attribute.set_quality(Tango::ATTR_INVALID);
        return;
    }
    longValue_ = *number;
    attribute.set_value(&longValue_);
}

void ZelkMotor::setFlag(Tango::Attribute& attribute, bool flag) {
    flagValue_ = flag;
    attribute.set_value(&flagValue_);
}

void ZelkMotor::writeAttribute(Quantity quantity, Tango::WAttribute& attribute) {
    if (quantity == Quantity::Axis) {
        Tango::DevShort axis = 0;
        attribute.get_write_value(axis);
        carry([axis](remote::CommandCore& core,
                     remote::CommandCore::ClientId) { return core.selectAxis(axis); },
              "ZelkMotor::write Axis");
        return;
    }
    Tango::DevLong value = 0;
    attribute.get_write_value(value);
    if (quantity == Quantity::Position) {
        // An absolute step move, from the position the panel reads just before it.
        carry(
            [value, done = bridge_.moveDone()](remote::CommandCore& core,
                                               remote::CommandCore::ClientId client) {
                return core.moveAbsolute(client, value, done);
            },
            "ZelkMotor::write Position");
        return;
    }
    const controller::Entry entry = speedEntry(quantity);
    carry([entry, value](remote::CommandCore& core,
                         remote::CommandCore::ClientId) { return core.setEntry(entry, value); },
          "ZelkMotor::write speed");
}

void ZelkMotor::Stop() {
    if (bridge_.stop() != PanelBridge::Carried::Done) {
        Tango::Except::throw_exception("ZELK_NotTaken",
                                       "The panel did not take the stop in time; it goes out when "
                                       "the panel is free, or press Stop at the panel",
                                       "ZelkMotor::Stop");
    }
}

void ZelkMotor::MoveRelative(Tango::DevLong pulses) {
    carry(
        [pulses, done = bridge_.moveDone()](remote::CommandCore& core,
                                            remote::CommandCore::ClientId client) {
            return core.moveRelative(client, pulses, done);
        },
        "ZelkMotor::MoveRelative");
}

void ZelkMotor::Home(Tango::DevShort originMode) {
    carry([originMode, done = bridge_.moveDone()](
              remote::CommandCore& core,
              remote::CommandCore::ClientId client) { return core.home(client, originMode, done); },
          "ZelkMotor::Home");
}

void ZelkMotor::SetPosition(Tango::DevLong position) {
    carry([position](remote::CommandCore& core,
                     remote::CommandCore::ClientId) { return core.setPosition(position); },
          "ZelkMotor::SetPosition");
}

void ZelkMotor::carry(const PanelBridge::Command& command, const char* origin) {
    remote::Result result;
    switch (bridge_.run(command, result)) {
    case PanelBridge::Carried::Done:
        if (!result.ok()) {
            throwRefusal(result, origin);
        }
        return;
    case PanelBridge::Carried::NotTaken:
        Tango::Except::throw_exception(
            "ZELK_NotTaken", "The panel did not take the command in time; nothing was done",
            origin);
    case PanelBridge::Carried::Overtaken:
        Tango::Except::throw_exception(
            "ZELK_Stopped", "The panel stopped before the command reached it; nothing was done",
            origin);
    case PanelBridge::Carried::Closing:
        break;
    }
    Tango::Except::throw_exception("ZELK_Closing", "The panel is closing; nothing was done",
                                   origin);
}

} // namespace zelk::tango
