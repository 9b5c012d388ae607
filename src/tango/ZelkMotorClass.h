#pragma once

#include "tango/PanelBridge.h"

#include <tango.h>

#include <string>

namespace zelk::tango {

// The TANGO class of the panel's device: its attributes and commands, and the one device it
// makes, for the panel this process serves.
class ZelkMotorClass final : public Tango::DeviceClass {
  public:
    static constexpr const char* kName = "ZelkMotor";

    // Before the server starts: the device the class makes, on the panel's bridge.
    static void serve(std::string device, PanelBridge& bridge);
    static ZelkMotorClass* instance();

    void attribute_factory(std::vector<Tango::Attr*>& attributes) override;
    void command_factory() override;
    void device_factory(const Tango::DevVarStringArray* names) override;

  private:
    explicit ZelkMotorClass(std::string& className) : Tango::DeviceClass(className) {}
};

} // namespace zelk::tango
