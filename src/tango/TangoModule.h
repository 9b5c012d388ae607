#pragma once

#include "tango/DeviceOptions.h"

#include <iosfwd>

class QObject;

namespace zelk::remote {
class CommandCore;
}

// The loadable module of the TANGO device: libtango and its ORB are loaded only by a program
// that serves the device. The module takes everything of the panel through the core it is
// given and resolves the panel's own code in the program that loads it.
namespace zelk::tango {

// The module's file, beside the executable in the build tree and in the program's library
// directory when installed.
inline constexpr const char* kModuleFile = "zelk-tango.so";
// Its one entry: serveDevice, the object returned owned by the caller; null after one line on
// `err`. The module stays loaded while the program runs.
inline constexpr const char* kServeDeviceSymbol = "zelk_tango_serve_device";
using ServeDevice = QObject* (*)(remote::CommandCore& core, const DeviceOptions& options,
                                 std::ostream& err);

} // namespace zelk::tango
