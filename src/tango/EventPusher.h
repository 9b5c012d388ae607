#pragma once

#include "tango/PanelBridge.h"

#include <atomic>
#include <thread>

namespace Tango {
class DeviceImpl;
}

namespace zelk::tango {

// Pushes the change events of State and Position from a thread of its own: the panel's thread
// only records a new reading and goes on, and never waits on TANGO or on a subscriber.
class EventPusher {
  public:
    EventPusher(Tango::DeviceImpl& device, PanelBridge& bridge);
    EventPusher(const EventPusher&) = delete;
    EventPusher& operator=(const EventPusher&) = delete;
    ~EventPusher();

  private:
    void run();
    // Some client subscribed to the change events of `attribute`.
    bool subscribed(const char* attribute);

    Tango::DeviceImpl& device_;
    PanelBridge& bridge_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace zelk::tango
