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

void EventPusher::run() {
    // TANGO takes every thread that calls it for one of omniORB's.
    omni_thread* self = omni_thread::create_dummy();
    std::optional<Tango::DevState> pushedState;
    std::optional<std::int32_t> pushedPosition;
    std::uint64_t seen = 0;
    while (!stopping_) {
        seen = bridge_.waitForChange(seen, kLookAgain);
        const PanelReading reading = bridge_.reading();
        Tango::DevState state = deviceState(reading);
        const std::optional<std::int32_t> position = reading.shown.position;
        if (state == pushedState && position == pushedPosition) {
            continue;
        }
        try {
            // The attributes are TANGO's shared data: requests hold the same monitor.
            const Tango::AutoTangoMonitor sync(&device_);
            if (state != pushedState) {
                device_.push_change_event("State", &state);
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
    (void)self;
    omni_thread::release_dummy();
}

} // namespace zelk::tango
