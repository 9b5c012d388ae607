#pragma once

#include "remote/CommandCore.h"
#include "tango/DeviceOptions.h"

#include <QObject>

#include <iosfwd>
#include <memory>

namespace zelk::tango {

// Serves the panel's controller as a TANGO device until the object returned is destroyed, on
// the panel's thread. Null after one line on `err` saying why not (the options included).
std::unique_ptr<QObject> serveDevice(remote::CommandCore& core, const DeviceOptions& options,
                                     std::ostream& err);

} // namespace zelk::tango
