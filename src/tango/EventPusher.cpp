#include "tango/EventPusher.h"

#include "tango/DeviceState.h"

#include <tango.h>

#include <optional>

namespace zelk::tango {
namespace {

// A reading the pusher waits no longer for: it then looks at the stop request again.
constexpr std::chrono::milliseconds kLookAgain{200};

} // namespace

EventPusher::EventPusher(Tango::DeviceImpl& device, PanelBridge& bridge)
    : device_(device), bridge_(bridge), thread_([this] { run(); }) {}

EventPusher::~EventPusher() {
    stopping_ = true;
    bridge_.wakeWaiters();
    thread_.join();
}

bool EventPusher::subscribed(const char* attribute) {
    // The device's attributes are fixed once it is made; whether a client subscribed is a
    // time TANGO keeps for each attribute.
    return device_.get_device_attr()->get_attr_by_name(attribute).change_event_subscribed();
}

void EventPusher::run() {
    // TANGO takes every thread that calls it for one of omniORB's.
    omni_thread::create_dummy();
    std::optional<Tango::DevState> pushedState;
    std::optional<std::int32_t> pushedPosition;
    std::uint64_t seen = 0;
    while (!stopping_) {
        seen = bridge_.waitForChange(seen, kLookAgain);
        const PanelReading reading = bridge_.reading();
        const Tango::DevState state = deviceState(reading);
        const std::optional<std::int32_t> position = reading.shown.position;
        if (state == pushedState && position == pushedPosition) {
            continue;
        }
        if (!subscribed("State") && !subscribed("Position")) {
            // Nobody listens: the device's monitor is left to the requests. A client that
            // subscribes later gets the value of the moment from TANGO itself.
            pushedState = state;
            pushedPosition = position;
            continue;
        }
        try {
            // The attributes are TANGO's shared data: each request to the device holds its
            // monitor (TANGO serialises by device).
            const Tango::AutoTangoMonitor sync(&device_.get_dev_monitor());
            if (state != pushedState) {
                // TANGO sends the device's own state for State, whatever value is given.
                device_.set_state(state);
                device_.push_change_event("State");
                pushedState = state;
            }
            if (position && position != pushedPosition) {
                Tango::DevLong value = *position;
                device_.push_change_event("Position", &value);
            }
            pushedPosition = position;
        } catch (const Tango::DevFailed&) {
            // The monitor stayed taken: the next round pushes what is new by then.
        }
    }
    omni_thread::release_dummy();
}

} // namespace zelk::tango
