#include "TangoOptions.h"

#ifdef ZELK_WITH_TANGO
#include "tango/TangoService.h"

#include <cstdlib>
#include <iostream>
#endif

namespace zelk::app {

#ifdef ZELK_WITH_TANGO

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {
    commandLine.addValue("tango", "DEVICE",
                         "Serve the controller as the TANGO device DEVICE (domain/family/member); "
                         "registered with the database when TANGO_HOST is set.",
                         device_);
    commandLine.addValue("tango-port", "[ADDR:]PORT",
                         "The TANGO device's port, on 127.0.0.1 unless ADDR is given; needed "
                         "without a database.",
                         port_);
    commandLine.addValue("tango-instance", "NAME", "The instance of the TANGO server (default 1).",
                         instance_);
}

bool TangoOptions::addService(std::vector<panel::ServiceStart>& services, std::ostream& err) const {
    if (!device_) {
        return true;
    }
    const char* tangoHost = std::getenv("TANGO_HOST");
    tango::DeviceOptions options{program_, *device_, instance_.value_or("1"), port_,
                                 tangoHost != nullptr && *tangoHost != '\0'};
    if (!tango::checkOptions(options, err)) {
        return false;
    }
    services.emplace_back([options](remote::CommandCore& core) {
        return tango::serveDevice(core, options, std::cerr);
    });
    return true;
}

#else

TangoOptions::TangoOptions(CommandLine& commandLine) : program_(commandLine.program()) {}

bool TangoOptions::addService(std::vector<panel::ServiceStart>&, std::ostream&) const {
    return true;
}

#endif

} // namespace zelk::app
