#pragma once

#include "tango/PanelBridge.h"
#include "tango/PanelReading.h"

#include <tango.h>

#include <cstdint>
#include <optional>
#include <pthread.h>
#include <string>

namespace zelk::tango {

// The attributes of the device.
enum class Quantity {
    Position,
    Axis,
    InitialSpeed,
    Rate,
    DriveSpeed,
    CwLimit,
    CcwLimit,
    OriginSensor
};

// The panel's controller as one TANGO device: every request is answered by the panel, through
// the bridge. TANGO serialises the requests to one device, so the values handed to TANGO live
// here between the read and the reply.
class ZelkMotor final : public TANGO_BASE_CLASS {
  public:
    ZelkMotor(Tango::DeviceClass* deviceClass, std::string& name, PanelBridge& bridge);

    void init_device() override;
    // A termination signal that TANGO's signal thread took (it may while TANGO starts, when the
    // panel's thread holds them blocked): handed to the panel's thread.
    void signal_handler(long signo) override;
    Tango::DevState dev_state() override;
    Tango::ConstDevString dev_status() override;
    // Once for each read request: the reading its attributes answer from.
    void read_attr_hardware(std::vector<long>& attributes) override;

    void readAttribute(Quantity quantity, Tango::Attribute& attribute);
    void writeAttribute(Quantity quantity, Tango::WAttribute& attribute);

    // The commands.
    void Stop();
    void MoveRelative(Tango::DevLong pulses);
    void Home(Tango::DevShort originMode);
    void SetPosition(Tango::DevLong position);

  private:
    // Runs a command on the panel; a refusal, or a panel that did not take it, is thrown as a
    // TANGO exception with the panel's reason.
    void carry(const PanelBridge::Command& command, const char* origin);

    void setNumber(Tango::Attribute& attribute, std::optional<std::int32_t> number);
    void setFlag(Tango::Attribute& attribute, bool flag);

    PanelBridge& bridge_;
    // The panel's thread, which makes the device.
    pthread_t panelThread_;
    PanelReading reading_;
    std::string status_;
    Tango::DevLong longValue_ = 0;
    Tango::DevShort shortValue_ = 0;
    Tango::DevBoolean flagValue_ = false;
};

} // namespace zelk::tango
