/*
 * Builds the TANGO side of the panel's device from two constant tables, one of attributes and one
 * of commands. The factories turn each row into an object that keeps only a Quantity or an Action
 * and passes TANGO's calls on to ZelkMotor, where values are checked and refusals thrown. serve()
 * has to run before TANGO calls device_factory(), because the factory reads the device name and
 * the bridge that serve() stored.
 */
#include "tango/ZelkMotorClass.h"

#include "tango/ZelkMotor.h"

#include <array>
#include <cctype>

namespace zelk::tango {
namespace {

struct Served {
    std::string device;
    PanelBridge* bridge = nullptr;
};

// Built at first use and shared by serve() and device_factory(). The bridge stays null until
// serve() has run, and the factory makes no device while it is.
Served& served() {
    static Served instance;
    return instance;
}

struct AttributeSpec {
    Quantity quantity;
    const char* name;
    long type;
    Tango::AttrWriteType writeType;
    const char* unit;
    const char* description;
};

// The type in a row must agree with the variable ZelkMotor uses for that quantity: DevShort for
// Axis, DevLong for the other numbers, DevBoolean for the switches. The ranges in the descriptions
// are only text for clients; no limit is set from them here. The array size must equal the number
// of rows, or the spare rows would hold null names.
constexpr std::array<AttributeSpec, 8> kAttributes{{
    {Quantity::Position, "Position", Tango::DEV_LONG, Tango::READ_WRITE, "pulse",
     "The position counter of the axis; writing it starts a step move to the value"},
    {Quantity::Axis, "Axis", Tango::DEV_SHORT, Tango::READ_WRITE, "",
     "The axis the panel drives, 1 to 6"},
    {Quantity::InitialSpeed, "InitialSpeed", Tango::DEV_LONG, Tango::READ_WRITE, "pps",
     "The initial speed L, 10 to 9999"},
    {Quantity::Rate, "Rate", Tango::DEV_LONG, Tango::READ_WRITE, "",
     "The acceleration and deceleration rate R, 1 to 9999"},
    {Quantity::DriveSpeed, "DriveSpeed", Tango::DEV_LONG, Tango::READ_WRITE, "pps",
     "The drive speed F, 1 to 999999"},
    {Quantity::CwLimit, "CwLimit", Tango::DEV_BOOLEAN, Tango::READ, "",
     "The clockwise limit switch is detected"},
    {Quantity::CcwLimit, "CcwLimit", Tango::DEV_BOOLEAN, Tango::READ, "",
     "The counter-clockwise limit switch is detected"},
    {Quantity::OriginSensor, "OriginSensor", Tango::DEV_BOOLEAN, Tango::READ, "",
     "The origin sensor is detected"},
}};

class PanelAttribute final : public Tango::Attr {
  public:
    explicit PanelAttribute(const AttributeSpec& spec)
        : Tango::Attr(spec.name, spec.type, spec.writeType), quantity_(spec.quantity) {
        Tango::UserDefaultAttrProp properties;
        properties.set_unit(spec.unit);
        properties.set_description(spec.description);
        // These are defaults, so a unit or description configured in the TANGO database takes
        // precedence over the table.
        set_default_properties(properties);
    }

    void read(Tango::DeviceImpl* device, Tango::Attribute& attribute) override {
        // The cast relies on device_factory() making nothing but ZelkMotor devices for this class.
        static_cast<ZelkMotor*>(device)->readAttribute(quantity_, attribute);
    }
    // Reached only for the READ_WRITE rows; TANGO itself refuses a write to the limit and sensor
    // attributes.
    void write(Tango::DeviceImpl* device, Tango::WAttribute& attribute) override {
        static_cast<ZelkMotor*>(device)->writeAttribute(quantity_, attribute);
    }

  private:
    Quantity quantity_;
};

enum class Action { Stop, MoveRelative, Home, SetPosition };

struct CommandSpec {
    Action action;
    const char* name;
    Tango::CmdArgType argument;
    const char* description;
};

// The description is that of the input argument, so Stop, which takes none, leaves it empty. TANGO
// adds State, Status and Init by itself.
constexpr std::array<CommandSpec, 4> kCommands{{
    {Action::Stop, "Stop", Tango::DEV_VOID, ""},
    {Action::MoveRelative, "MoveRelative", Tango::DEV_LONG,
     "A step move of this many pulses, the sign giving the direction"},
    {Action::Home, "Home", Tango::DEV_SHORT, "An origin return in this origin-return mode, 1 to 6"},
    {Action::SetPosition, "SetPosition", Tango::DEV_LONG,
     "Sets the position counter, -8000000 to 8000000"},
}};

class PanelCommand final : public Tango::Command {
  public:
    explicit PanelCommand(const CommandSpec& spec)
        : Tango::Command(spec.name, spec.argument, Tango::DEV_VOID, spec.description, "",
                         Tango::OPERATOR),
          action_(spec.action) {}

    // The variable extracted must have the type in the command's row, as extract() throws on a
    // mismatch: Home reads a DevShort, the two pulse commands a DevLong. What ZelkMotor throws
    // passes through here to TANGO, which hands it to the client.
    CORBA::Any* execute(Tango::DeviceImpl* device, const CORBA::Any& argument) override {
        auto* motor = static_cast<ZelkMotor*>(device);
        switch (action_) {
        case Action::Stop:
            motor->Stop();
            break;
        case Action::Home: {
            Tango::DevShort mode = 0;
            extract(argument, mode);
            motor->Home(mode);
            break;
        }
        case Action::MoveRelative:
        case Action::SetPosition: {
            Tango::DevLong value = 0;
            extract(argument, value);
            if (action_ == Action::MoveRelative) {
                motor->MoveRelative(value);
            } else {
                motor->SetPosition(value);
            }
            break;
        }
        }
        // An empty reply, matching the DEV_VOID result of the commands; reached only when nothing
        // was thrown.
        return insert();
    }

  private:
    Action action_;
};

bool sameName(std::string_view a, std::string_view b) {
    // TANGO device names do not depend on case.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // A plain char may be negative, which std::tolower does not accept, hence the
               // casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

// Only the address of the bridge is kept, so the bridge must outlive the device made on it. A
// second call replaces the first.
void ZelkMotorClass::serve(std::string device, PanelBridge& bridge) {
    served() = {std::move(device), &bridge};
}

ZelkMotorClass* ZelkMotorClass::instance() {
    // Owned by TANGO's server once it is added to it.
    static ZelkMotorClass* made = [] {
        // The constructor takes a non-const reference, so the name needs a variable of its own.
        std::string className = kName;
        return new ZelkMotorClass(className);
    }();
    return made;
}

void ZelkMotorClass::attribute_factory(std::vector<Tango::Attr*>& attributes) {
    // TANGO takes over the objects made here and in command_factory(), and deletes them with the
    // class.
    for (const auto& spec : kAttributes) {
        attributes.push_back(new PanelAttribute(spec));
    }
}

void ZelkMotorClass::command_factory() {
    for (const auto& spec : kCommands) {
        command_list.push_back(new PanelCommand(spec));
    }
}

void ZelkMotorClass::device_factory(const Tango::DevVarStringArray* names) {
    // A database may list more devices for this server; the panel serves the one it was given.
    for (CORBA::ULong i = 0; i < names->length(); ++i) {
        std::string deviceName((*names)[i].in());
        // When no listed name matches, the loop ends without a device and without an error.
        if (!sameName(deviceName, served().device) || served().bridge == nullptr) {
            continue;
        }
        auto* device = new ZelkMotor(this, deviceName, *served().bridge);
        device_list.push_back(device);
        // With a real database the export records the device there. Without one, or with a
        // property file, the device is exported under its own name so that clients can reach it
        // directly.
        if (Tango::Util::_UseDb && !Tango::Util::_FileDb) {
            export_device(device);
        } else {
            export_device(device, device->get_name().c_str());
        }
    }
}

} // namespace zelk::tango
